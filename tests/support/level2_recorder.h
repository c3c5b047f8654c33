// A PictureSink that keeps everything a level-2 read hands it, in order, for tests to look at:
// the frame, the shapes, the placed bitmaps and the text items. It can be told to refuse its n-th
// call, to see what the reader does when a sink fails.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "convert/model/interpreter.h"
#include "convert/level2/level2.h"
#include "convert/model/shape.h"
#include "host/file_source.h"

namespace wpg2test {

struct RecordedText {
    vswpgconv::Item item;
    vswpgconv::Attributes attributes;
    std::string text;
};

class Level2Recorder : public vswpgconv::PictureSink {
public:
    explicit Level2Recorder(bool takesBitmaps = true) : takesBitmaps_(takesBitmaps) {}

    bool Begin(const vswpgconv::Picture &picture) override {
        picture_ = picture;
        begun = true;
        return Call("begin");
    }
    bool Shape(const vswpgconv::VectorPicture &, const vswpgconv::Shape &shape, size_t page) override {
        shapes.push_back(shape);
        pages.push_back(page);
        return Call("shape");
    }
    bool TakesBitmaps() const override { return takesBitmaps_; }
    bool Bitmap(const vswpgconv::VectorPicture &, const vswpgconv::PlacedBitmap &bitmap, size_t page) override {
        bitmaps.push_back(bitmap);
        pages.push_back(page);
        return Call("bitmap");
    }
    bool Item(const vswpgconv::VectorPicture &window, const vswpgconv::Item &item, size_t page) override {
        texts.push_back({item, window.states.empty() ? vswpgconv::Attributes{} : window.states[0],
                         window.text.substr(item.first, item.count)});
        pages.push_back(page);
        return Call("item");
    }
    bool End(size_t pageCount) override {
        ended = true;
        endPages = pageCount;
        return Call("end");
    }
    std::string error() const override { return "the recorder refuses its call " + std::to_string(failAt); }

    const WpgVectorHeader &header() const { return picture_.vector.header; }

    // Calls in order: begin, shape, bitmap, item, end.
    std::vector<std::string> calls;
    std::vector<vswpgconv::Shape> shapes;
    std::vector<vswpgconv::PlacedBitmap> bitmaps;
    std::vector<RecordedText> texts;
    std::vector<size_t> pages;
    bool begun = false, ended = false;
    size_t endPages = 0;
    size_t failAt = 0;  // 1-based call to refuse; 0: none

private:
    bool Call(const char *what) {
        calls.push_back(what);
        return failAt == 0 || calls.size() != failAt;
    }

    bool takesBitmaps_;
    vswpgconv::Picture picture_;
};

// A picture read from bytes into a recorder.
struct Read2 {
    vswpgconv::Level2Result result;
    Level2Recorder sink;
};

inline Read2 ReadBytes(const std::vector<uint8_t> &bytes, const vswpgconv::Level2Options &options = {},
                       bool takesBitmaps = true) {
    Read2 r{{}, Level2Recorder(takesBitmaps)};
    vswpghost::MemorySource source(bytes);
    r.result = vswpgconv::ReadLevel2(source, r.sink, options);
    return r;
}

}  // namespace wpg2test
