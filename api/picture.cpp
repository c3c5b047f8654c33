// Opening a picture, its status and message, and its facts as `wpgconv info` gathers them: a
// level-2 picture by the converter's level-2 reader, a level-1 one through the filter.
#include <cstring>
#include <exception>
#include <new>

#include "convert/level2/level2_facts.h"
#include "convert/level2/picture_level.h"
#include "convert/page_count.h"
#include "handles.h"
#include "host/disk_file.h"
#include "host/picture_facts.h"
#include "host/read_loop.h"
#include "palette_turn.h"

// vswpg_open_file sets file and vswpg_open_memory sets memory, even when the open failed, so one
// of the two is there for every picture they return.
vswpghost::FileSource &vswpg_picture::source() {
    if (file != nullptr) return file->source();
    return *memory;
}

namespace vswpgapi {

namespace {

// The reason, as info says it, of a read that did not end well.
vswpg_status ReadStatus(vswpghost::ReadEnd end) {
    switch (end) {
    case vswpghost::ReadEnd::Ended: return VSWPG_OK;
    case vswpghost::ReadEnd::NoPicture:
    case vswpghost::ReadEnd::GaveUp: return VSWPG_NO_PICTURE;
    case vswpghost::ReadEnd::ReadLimit: return VSWPG_BOUND;
    case vswpghost::ReadEnd::HostError: return VSWPG_UNREADABLE;
    case vswpghost::ReadEnd::Refused:
    case vswpghost::ReadEnd::Stopped: return VSWPG_REFUSED;
    }
    return VSWPG_REFUSED;
}

// Only stores the outcome of reading the facts. Facts() makes it the picture's last outcome, each
// time it is asked.
void Fail(vswpg_picture &p, vswpg_status status, const std::string &reason) {
    p.factsStatus = status;
    p.factsMessage = p.name + ": " + reason;
}

// A file that went away since it was opened: the system's words, as info gives them.
bool Vanished(vswpg_picture &p) {
    // False also when the source holds no system error; the caller then gives the reader's own
    // reason.
    if (p.file == nullptr || p.file->source().error() == 0) return false;
    Fail(p, VSWPG_UNREADABLE, std::string("cannot open the file: ") + std::strerror(p.file->source().error()));
    return true;
}

// Fills the texts and numbers only after a complete read; each failure returns early with the
// reason stored by Fail.
void Level2Facts(vswpg_picture &p) {
    vswpgconv::Level2Facts facts;
    const vswpgconv::Level2Result read = vswpgconv::GatherLevel2Facts(p.source(), facts);
    // Tried first, as the system's words say more about a lost file than the reader's. A host
    // error of another kind goes on to the next line.
    if (read.end == vswpgconv::Level2End::HostError && Vanished(p)) return;
    if (read.end == vswpgconv::Level2End::HostError) return Fail(p, VSWPG_UNREADABLE, read.error);
    if (read.end != vswpgconv::Level2End::Ended)
        return Fail(p, read.end == vswpgconv::Level2End::BoundReached ? VSWPG_BOUND : VSWPG_REFUSED, read.error);
    p.text = vswpgconv::Level2FactsText(p.name, facts);
    p.json = vswpgconv::Level2FactsJson(p.name, facts);
    const WpgVectorHeader &frame = facts.start.header;
    p.facts.level = 2;
    p.facts.file_type = VW_TYPE_WPG;
    // Widened to double before the subtraction, so the difference is not limited to the header's
    // own type. Height is top minus bottom, with y growing upwards: top 900 and bottom 100 give
    // 800.
    p.facts.width = static_cast<double>(frame.right) - frame.left;
    p.facts.height = static_cast<double>(frame.top) - frame.bottom;
    p.facts.units_x = frame.unitsX;
    p.facts.units_y = frame.unitsY;
    p.facts.pages = facts.pages;
}

void Level1Facts(vswpg_picture &p) {
    vswpghost::FileSource &source = p.source();
    // Kept when the source cannot be opened here; GatherFacts then goes to the source itself, and
    // its outcome is the one reported.
    int32_t type = VW_TYPE_WPG_DATA;
    if (BlockFile *file = source.Open()) {
        uint8_t head[4] = {};
        uint32_t got = 0;
        // A failed read counts as no bytes, so the type is never judged from a half-filled buffer.
        if (file->read(file, head, sizeof head, &got) != 0) got = 0;
        source.Release(file);
        type = vswpghost::DetectFileType(head, got);
    }
    vswpghost::PictureFacts facts;
    const vswpghost::ReadOutcome read = vswpghost::GatherFacts(Filter(), source, type, facts);
    if (read.end == vswpghost::ReadEnd::HostError && Vanished(p)) return;
    if (read.end != vswpghost::ReadEnd::Ended) return Fail(p, ReadStatus(read.end), vswpghost::ReadFailure(read));
    p.text = vswpghost::FactsText(p.name, type, facts);
    p.json = vswpghost::FactsJson(p.name, type, facts);
    // The count may be missing. The texts then stay without pages, and the facts say 1.
    const std::optional<size_t> pages = vswpgconv::CountPages(Filter(), source, type);
    if (pages) {
        p.text = vswpgconv::WithPages(p.text, *pages, false);
        p.json = vswpgconv::WithPages(p.json, *pages, true);
    }
    p.facts.level = 1;
    p.facts.file_type = type;
    p.facts.pages = pages.value_or(1);
    // A bitmap's size is in pixels and sets no units, which stay 0 as vswpg_facts was zeroed. A
    // vector picture sets the units and leaves bitmap and bits_per_pixel at 0.
    if (facts.sectionKind == SO_SECTION_BITMAP) {
        p.facts.bitmap = 1;
        p.facts.width = facts.bitmap.width;
        p.facts.height = facts.bitmap.height;
        p.facts.bits_per_pixel = facts.bitmap.bitsPerPixel;
    } else {
        p.facts.width = static_cast<double>(facts.vector.right) - facts.vector.left;
        p.facts.height = static_cast<double>(facts.vector.top) - facts.vector.bottom;
        p.facts.units_x = facts.vector.unitsX;
        p.facts.units_y = facts.vector.unitsY;
    }
}

// Reads the facts once; the picture's factsStatus says how that went.
void ReadFacts(vswpg_picture &p) {
    // A failure is remembered like a success, so a picture whose facts could not be read is not
    // read again.
    if (p.factsRead) return;
    // Taken before the level is looked up, so it covers everything below that may run the filter.
    PaletteTurn turn;
    const int level = vswpgconv::PictureLevel(p.source());
    if (const std::string why = vswpgconv::UnknownLevel(level); !why.empty()) {
        Fail(p, VSWPG_REFUSED, why);
    } else if (level == 2) {
        Level2Facts(p);
    } else {
        Level1Facts(p);
    }
    // Set last: if an exception leaves the function, the next call reads the facts anew.
    p.factsRead = true;
}

vswpg_status Facts(vswpg_picture *picture) {
    if (picture->openStatus != VSWPG_OK) return Answer(picture, picture->openStatus, picture->openMessage);
    ReadFacts(*picture);
    // The stored outcome is answered again each time, since a conversion in between may have
    // changed the picture's status and message.
    return Answer(picture, picture->factsStatus, picture->factsMessage);
}

// The picture is returned even with a reason, so that the caller can ask for the status and
// message. An empty reason means that it opened.
vswpg_picture *Opened(vswpg_picture *picture, const std::string &reason) {
    if (!reason.empty()) {
        picture->openStatus = VSWPG_UNREADABLE;
        picture->openMessage = picture->name + ": " + reason;
        Answer(picture, picture->openStatus, picture->openMessage);
    }
    return picture;
}

}  // namespace

vswpg_status Answer(vswpg_picture *picture, vswpg_status status, std::string message) {
    picture->status = status;
    picture->message = std::move(message);
    return status;
}

// The table is zeroed, then filled by VwGetRtns on first use. C++ runs the initialiser of a local
// static once, even when several threads arrive together.
const VwRtns &Filter() {
    static const VwRtns rtns = [] {
        VwRtns table{};
        VwGetRtns(&table, VW_LEVEL_DO_SPECIAL);
        return table;
    }();
    return rtns;
}

}  // namespace vswpgapi

extern "C" {

// Null only when an exception such as running out of memory stopped it. A file that cannot be
// opened still gives a picture, which must be closed too.
vswpg_picture *vswpg_open_file(const char *path) {
    try {
        auto picture = std::make_unique<vswpg_picture>();
        picture->name = path != nullptr ? path : "";
        picture->file = std::make_unique<wpgconv::InputFile>();
        std::string reason;
        if (path == nullptr || *path == '\0') reason = "cannot open the file: no path given";
        else picture->file->Open(picture->name, reason);
        return vswpgapi::Opened(picture.release(), reason);
    } catch (const std::exception &) {
        return nullptr;
    }
}

vswpg_picture *vswpg_open_memory(const void *data, size_t size, const char *name) {
    try {
        auto picture = std::make_unique<vswpg_picture>();
        picture->name = name != nullptr ? name : "-";
        std::string reason;
        // Null with size 0 is accepted as an empty input; only a size without bytes is an error.
        if (data == nullptr && size != 0) reason = "cannot read the file: no bytes given";
        else if (size > wpgconv::kMaxPictureBytes)
            reason = "too large to be a WPG picture: a WPG file is under 4 GiB";
        else if (size != 0) {
            const auto *bytes = static_cast<const uint8_t *>(data);
            // The bytes are copied, so the caller may free or change its buffer once this returns.
            picture->bytes.assign(bytes, bytes + size);
        }
        // Built after the bytes are in place, and also for a refused input, where it gets the
        // empty vector.
        picture->memory = std::make_unique<vswpghost::MemorySource>(picture->bytes);
        return vswpgapi::Opened(picture.release(), reason);
    } catch (const std::exception &) {
        return nullptr;
    }
}

void vswpg_close(vswpg_picture *picture) { delete picture; }

vswpg_status vswpg_status_of(const vswpg_picture *picture) {
    return picture != nullptr ? picture->status : VSWPG_USAGE;
}

// The pointer is into the picture's own string, so it is good only until the next call that sets
// an outcome, or until the picture is closed.
const char *vswpg_message(const vswpg_picture *picture) {
    return picture != nullptr ? picture->message.c_str() : "no picture given";
}

// The caller sets facts->size to the size of its struct before the call. With null facts, the
// facts are only read and the status set.
vswpg_status vswpg_info(vswpg_picture *picture, vswpg_facts *facts) {
    if (picture == nullptr) return VSWPG_USAGE;
    try {
        const vswpg_status status = vswpgapi::Facts(picture);
        if (status == VSWPG_OK && facts != nullptr && facts->size >= sizeof(size_t)) {
            // Only as much as the caller's struct holds: an older caller's is shorter.
            vswpg_facts whole = picture->facts;
            // The smaller of the two sizes is copied: a caller with 40 bytes gets the first 40 and
            // nothing past its struct is touched. This holds only while new fields are added at
            // the end.
            const size_t size = facts->size < sizeof whole ? facts->size : sizeof whole;
            // Puts the caller's own size into the copy, so the memcpy does not change that field.
            whole.size = facts->size;
            std::memcpy(facts, &whole, size);
        }
        return status;
    } catch (const std::exception &) {
        // Makes the next call read the facts again, as running out of memory may pass.
        picture->factsRead = false;
        return vswpgapi::Answer(picture, VSWPG_OUT_OF_MEMORY, picture->name + ": out of memory");
    }
}

const char *vswpg_info_text(vswpg_picture *picture) {
    // The text belongs to the picture and goes with it. Null means that the facts could not be
    // read, with the reason in vswpg_message.
    return vswpg_info(picture, nullptr) == VSWPG_OK ? picture->text.c_str() : nullptr;
}

const char *vswpg_info_json(vswpg_picture *picture) {
    return vswpg_info(picture, nullptr) == VSWPG_OK ? picture->json.c_str() : nullptr;
}

}  // extern "C"
