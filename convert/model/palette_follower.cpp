#include "convert/model/palette_follower.h"

#include <utility>

#include "convert/model/limits.h"
#include "convert/model/record_scan.h"

namespace vswpgconv {

namespace {

// A point list (record 47) whose sub-record is of type 31 draws its points, and the filter then
// passes over every record after it up to and including the next of type 49; with any other
// sub-record it draws nothing and passes over nothing.
constexpr uint8_t kPointListRecordType = 47;
constexpr uint8_t kPointListSubRecord = 31;
constexpr uint8_t kPassOverEnd = 49;

}  // namespace

PaletteFollower::PaletteFollower(vswpghost::FileSource &source, int32_t fileType, std::vector<Rgb> sent)
    : source_(source), file_(source.Open()), walk_(file_, fileType), sent_(std::move(sent)), palette_(sent_) {
    ended_ = file_ == nullptr;
}

PaletteFollower::~PaletteFollower() {
    if (file_ != nullptr) source_.Release(file_);
}

void PaletteFollower::Before(uint64_t drawing) {
    while (!ended_) {
        if (!haveNext_) {
            if (records_ == kMaxScannedRecords || walk_.Next(next_) != WalkStep::Record) {
                ended_ = true;
                return;
            }
            ++records_;
            haveNext_ = true;
        }
        // The records a point list passes over are not read, colour maps and drawing records alike.
        if (passingOver_) {
            haveNext_ = false;
            passingOver_ = next_.type != kPassOverEnd;
            continue;
        }
        bool drawn = IsDrawingRecordType(next_.type);
        uint8_t subRecord = 0;
        if (next_.type == kPointListRecordType)
            drawn = walk_.bytes().At(next_.body, subRecord) && subRecord == kPointListSubRecord;
        if (drawn && drawingPassed_ >= drawing) return;
        haveNext_ = false;
        if (drawn) {
            ++drawingPassed_;
            passingOver_ = next_.type == kPointListRecordType;
        } else if (next_.type == kColourMapRecordType) {
            ReadColourMap(walk_.bytes(), next_.body, [&](uint32_t entry, Rgb colour) {
                if (entry < palette_.size()) palette_[entry] = colour;
            });
        }
    }
}

uint32_t PaletteFollower::Resolve(uint32_t value) const {
    if ((value & VW_COLOR_PALETTE_INDEX) == 0) return value;
    const size_t index = value & 0xFF;
    if (index >= palette_.size() || palette_[index] == sent_[index]) return value;
    const Rgb c = palette_[index];
    return uint32_t{c.r} | uint32_t{c.g} << 8 | uint32_t{c.b} << 16 | VW_COLOR_RGB_WITH_PALETTE;
}

}  // namespace vswpgconv
