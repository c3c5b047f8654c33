// The view's position is its own 64-bit word, so that no arithmetic on it wraps: reads go to the
// underlying file at offset + position, which a view never lets pass 2^32 - 1 (the positions a
// BlockFile can name), and the underlying file is seeked before every read, since the filter may
// have moved it through another route (a named open shares nothing, but a careful host assumes
// nothing about the position of a file it lent out).
#include "host/view_source.h"

#include <algorithm>
#include <cstring>

#include "host/block_record.h"

namespace vswpghost {

namespace {

constexpr uint64_t kLastPosition = UINT32_MAX;

class ViewFile {
public:
    ViewFile(BlockFile *base, uint32_t offset, std::optional<uint32_t> length)
        : record_(this), base_(base), offset_(offset) {
        // The window never reaches beyond what a 32-bit position can name.
        end_ = std::min<uint64_t>(kLastPosition, uint64_t{offset} + length.value_or(UINT32_MAX));
    }
    ViewFile(const ViewFile &) = delete;
    ViewFile &operator=(const ViewFile &) = delete;

    static ViewFile *From(BlockFile *file) { return BlockRecord<ViewFile>::From(file); }

    BlockFile *block() { return record_.block(); }
    BlockFile *base() const { return base_; }

    // The view is closed by its source (Release), never by the filter: a close through the slot
    // only says so.
    int32_t CloseFile() { return 0; }

    int32_t ReadFile(void *buffer, uint32_t count, uint32_t *got) {
        *got = 0;
        const uint64_t at = uint64_t{offset_} + position_;
        if (at >= end_) return 0;  // at or past the window's end: nothing, as at a file's end
        const auto wanted = static_cast<uint32_t>(std::min<uint64_t>(count, end_ - at));
        if (base_->seek(base_, 0, static_cast<uint32_t>(at)) != 0) return -1;
        uint32_t n = 0;
        const int32_t result = base_->read(base_, buffer, wanted, &n);
        n = std::min(n, wanted);  // a base that claims more than it was asked for is not believed
        position_ += n;
        *got = n;
        return result;
    }

    int32_t SeekFile(uint32_t origin, uint32_t offset) {
        if (origin == 0) {
            position_ = offset;
            return 0;
        }
        if (origin != 2) return -1;
        // From the end the offset is a signed step. The end is the window's, or the underlying
        // file's when that ends first; before the view's start is an error.
        uint32_t baseEnd = 0;
        if (base_->seek(base_, 2, 0) != 0 || base_->tell(base_, &baseEnd) != 0) return -1;
        const uint64_t end = std::max<uint64_t>(offset_, std::min<uint64_t>(end_, baseEnd));
        const int64_t target = static_cast<int64_t>(end - offset_) + static_cast<int32_t>(offset);
        if (target < 0 || static_cast<uint64_t>(target) > kLastPosition) return -1;
        position_ = static_cast<uint64_t>(target);
        return 0;
    }

    int32_t TellFile(uint32_t *position) const {
        if (position_ > kLastPosition) return -1;
        *position = static_cast<uint32_t>(position_);
        return 0;
    }

    static int32_t OpenFile(BlockFile **opened, uint32_t mode, const void *name, uint32_t last);

private:
    BlockRecord<ViewFile> record_;
    BlockFile *base_;
    uint32_t offset_;
    uint64_t end_ = 0;
    uint64_t position_ = 0;
};

// A file named beside the view is a file beside the underlying one: the name record is passed on
// with the underlying file in it, to the underlying file's own open routine.
int32_t ViewFile::OpenFile(BlockFile **opened, uint32_t mode, const void *name, uint32_t last) {
    if (opened == nullptr || name == nullptr) return -1;
    if (mode != VW_BLOCK_OPEN_RECORD) return -1;  // a plain name does not say which file it is made on
    BlockNameRecord record;
    std::memcpy(&record, name, sizeof record);
    const ViewFile *view = ViewFile::From(record.file);
    if (view == nullptr || view->base()->open == nullptr) return -1;
    record.file = view->base();
    return view->base()->open(opened, mode, &record, last);
}

}  // namespace

BlockFile *ViewSource::Open() {
    BlockFile *base = base_.Open();
    if (base == nullptr) return nullptr;
    return (new ViewFile(base, offset_, length_))->block();
}

void ViewSource::Release(BlockFile *file) {
    ViewFile *view = ViewFile::From(file);
    if (view == nullptr) return;
    base_.Release(view->base());
    delete view;
}

}  // namespace vswpghost
