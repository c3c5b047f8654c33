// zlib's stream state for every compressor and decompressor of the converter (the PNG encoder's
// strips, the read-back of its rows, the PDF's content streams): allocated at the first stream and
// reset for each one after, given back once.
#pragma once

#include <zlib.h>

namespace vswpgconv {

class DeflateStream {
public:
    DeflateStream() = default;
    DeflateStream(const DeflateStream &) = delete;
    DeflateStream &operator=(const DeflateStream &) = delete;
    ~DeflateStream() {
        if (ready_) deflateEnd(&z);
    }

    // Ready for a new stream of level: windowBits 15 a zlib stream (its header and checksum),
    // -15 raw deflate. A stream keeps the level and kind it was first started with. False out of
    // memory.
    bool Start(int level, int windowBits, int strategy = Z_DEFAULT_STRATEGY) {
        if (ready_) return deflateReset(&z) == Z_OK;
        ready_ = deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, strategy) == Z_OK;
        return ready_;
    }

    z_stream z{};

private:
    bool ready_ = false;
};

class InflateStream {
public:
    InflateStream() = default;
    InflateStream(const InflateStream &) = delete;
    InflateStream &operator=(const InflateStream &) = delete;
    ~InflateStream() {
        if (ready_) inflateEnd(&z);
    }

    // Ready for a new zlib stream; false out of memory.
    bool Start() {
        if (ready_) return inflateReset(&z) == Z_OK;
        ready_ = inflateInit(&z) == Z_OK;
        return ready_;
    }

    z_stream z{};

private:
    bool ready_ = false;
};

}  // namespace vswpgconv
