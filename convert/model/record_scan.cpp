/*
 * Walks the records of a file in order and lists its bitmap records without decoding their image
 * data. ScanBitmapRecords opens and releases the file around Walk, which takes one record head at
 * a time and has ReadFields fill in the details of a bitmap. The page number, the count of drawing
 * records and the colours of entries 0 and 1 are carried along the walk, and each listed bitmap
 * gets a copy of their values at its place. The scan also tells why it stopped.
 */
#include "convert/model/record_scan.h"

#include "convert/model/record_walk.h"

namespace vswpgconv {

namespace {

constexpr uint8_t kEndRecordType = 16;  // closes a page
constexpr uint32_t kBoxWords = 5;        // type 20: angle, left, bottom, right, top
constexpr uint32_t kBitmapFieldWords = 5;  // width, height, depth, two resolutions

// The bitmap's fields from the body at position (type 20's box first).
void ReadFields(BlockBytes &bytes, uint64_t body, BitmapRecordInfo &info) {
    uint16_t w[kBoxWords + kBitmapFieldWords] = {};
    const uint32_t box = info.type == kPlacedBitmapRecordType ? kBoxWords : 0;
    bool inFile = true;
    // Word stands before inFile so that every word is still attempted after one has failed; the
    // other way round, the first failure would skip the rest.
    for (uint32_t i = 0; i < box + kBitmapFieldWords; ++i) inFile = bytes.Word(body + 2 * i, w[i]) && inFile;
    if (box != 0) {
        // The box values are signed: a stored 0xFFFF becomes -1.
        info.angle = static_cast<int16_t>(w[0]);
        info.left = static_cast<int16_t>(w[1]);
        info.bottom = static_cast<int16_t>(w[2]);
        info.right = static_cast<int16_t>(w[3]);
        info.top = static_cast<int16_t>(w[4]);
    }
    info.width = w[box];
    info.height = w[box + 1];
    info.depth = w[box + 2];
    info.xResolution = w[box + 3];
    info.yResolution = w[box + 4];
    // The words are read without regard to the record's length, so they may come from beyond its
    // end. The flag is set only if all were read and the length covers them: 20 bytes with a box,
    // 10 without. The caller must have set type and length already.
    info.fieldsInRecord = inFile && info.length >= 2 * (box + kBitmapFieldWords);
}

ScanEnd EndOf(WalkStep step) {
    switch (step) {
    case WalkStep::EndOfData: return ScanEnd::EndOfData;
    case WalkStep::Truncated: return ScanEnd::Truncated;
    case WalkStep::NoRecords: return ScanEnd::NoRecords;
    case WalkStep::ReadError: return ScanEnd::ReadError;
    case WalkStep::Record:
    // Walk handles Record itself and never passes it here; the case only completes the switch.
    case WalkStep::EndOfFile: break;
    }
    return ScanEnd::EndOfFile;
}

RecordScan Walk(BlockFile *file, int32_t fileType, const RecordScanLimits &limits) {
    RecordScan scan;
    RecordWalk walk(file, fileType);
    BlockBytes &bytes = walk.bytes();
    scan.firstRecord = static_cast<uint32_t>(walk.firstRecord());
    uint32_t page = 0;
    uint64_t drawing = 0;
    OneBitColours mapped;  // entries 0 and 1 as the colour maps so far set them
    for (;;) {
        // Tested before the next step, so a file with exactly maxRecords records ends with
        // RecordLimit, not with the end of its data.
        if (scan.records == limits.maxRecords) {
            scan.end = ScanEnd::RecordLimit;
            return scan;
        }
        RecordHead head;
        const WalkStep step = walk.Next(head);
        if (step != WalkStep::Record) {
            scan.end = EndOf(step);
            return scan;
        }
        ++scan.records;
        const uint8_t type = head.type;
        if (type == kBitmapRecordType || type == kPlacedBitmapRecordType) {
            // Only a further bitmap record triggers this limit; that record is counted in records
            // but not listed.
            if (scan.bitmaps.size() == limits.maxBitmaps) {
                scan.end = ScanEnd::BitmapLimit;
                return scan;
            }
            BitmapRecordInfo info;
            info.offset = static_cast<uint32_t>(head.start);
            info.type = type;
            info.headerBytes = head.headerBytes;
            info.length = static_cast<uint32_t>(head.length);
            info.page = page;
            info.drawingBefore = drawing;
            info.oneBit = mapped;
            ReadFields(bytes, head.body, info);
            // After a failed read the current bitmap is dropped, while those listed earlier are
            // kept.
            if (bytes.failed()) {
                scan.end = ScanEnd::ReadError;
                return scan;
            }
            scan.bitmaps.push_back(info);
            if (limits.firstBitmapOnly) {
                scan.end = ScanEnd::BitmapLimit;
                return scan;
            }
        } else if (type == kColourMapRecordType) {
            ReadColourMap(bytes, head.body, [&](uint32_t entry, Rgb colour) {
                // An entry that a map does not supply keeps the colour from an earlier map.
                if (entry == 0) mapped.zero = colour;
                if (entry == 1) mapped.one = colour;
            });
        } else if (type == kEndRecordType) {
            // Pages count from 0 here: a bitmap after two end records has page 2.
            ++page;
        } else if (IsDrawingRecordType(type)) {
            ++drawing;
        }
    }
}

}  // namespace

bool IsDrawingRecordType(uint8_t type) {
    switch (type) {
    case 5: case 6: case 7: case 8: case 9: case 12: case 19: case 24: case 47: return true;
    default: return false;
    }
}

RecordScan ScanBitmapRecords(vswpghost::FileSource &source, int32_t fileType, const RecordScanLimits &limits) {
    BlockFile *file = source.Open();
    // A file that cannot be opened gives a default RecordScan, and there is nothing to release.
    if (file == nullptr) return {};
    RecordScan scan = Walk(file, fileType, limits);
    source.Release(file);
    return scan;
}

const char *ScanEndName(ScanEnd end) {
    switch (end) {
    case ScanEnd::EndOfData: return "the end of the data";
    case ScanEnd::EndOfFile: return "the end of the file";
    case ScanEnd::Truncated: return "a record header cut short by the end of the file";
    case ScanEnd::RecordLimit: return "the limit of records walked";
    case ScanEnd::BitmapLimit: return "the limit of bitmap records";
    case ScanEnd::NoRecords: return "no records (the file cannot be opened or its header is cut short)";
    case ScanEnd::ReadError: return "a failed read";
    }
    // Reached only for a value outside the enumeration.
    return "";
}

}  // namespace vswpgconv
