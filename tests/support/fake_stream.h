// Test doubles round the filter: a BlockFile over bytes in memory that counts and logs every call
// the filter makes on it, a recorder of output routine calls, and a stream that ties both to a
// Proc the way a host does (VwAllocProc, VwLocalUp, the routines, VwSetUser).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vswpg/vswpg.h"

namespace fakes {

using Bytes = std::vector<uint8_t>;

// A BlockFile over a byte vector. Offsets of origin-0 seeks are unsigned: a seek past the end
// succeeds and a read there returns 0 bytes.
struct CountingFile {
    BlockFile base;  // first, so that a BlockFile* is a CountingFile*
    Bytes data;
    uint64_t position = 0;

    int reads = 0, seeks = 0, tells = 0, closes = 0;
    std::vector<uint32_t> readAt;      // position of every read
    std::vector<uint32_t> readCounts;  // count every read asked for
    std::vector<uint32_t> seekOffsets; // offset of every seek
    std::vector<uint32_t> seekOrigins;

    // Opens: every call is logged as (mode, name); mode 9 logs the record's base name and
    // remembers the file the record names. An open succeeds when its mode is in openModes and
    // hands out `child`, an empty CountingFile. The open routine has no file argument, so it logs
    // on the CountingFile made (or reset) last.
    struct Open {
        uint32_t mode;
        std::string name;
        const BlockFile *recordFile;
    };
    std::vector<Open> opens;
    std::vector<uint32_t> openModes;
    std::unique_ptr<CountingFile> child;

    bool failTell = false;
    bool failRead = false;
    uint32_t reportedCount = 0;  // when not 0, every read reports this count, whatever it read

    explicit CountingFile(Bytes bytes = {});
    ~CountingFile();
    CountingFile(const CountingFile &) = delete;
    CountingFile &operator=(const CountingFile &) = delete;

    BlockFile *block() { return &base; }
    int hostCalls() const { return reads + seeks + tells + closes; }
    void resetCounts();
};

// Records every output routine call as one line, close to the trace format.
struct Recorder {
    std::vector<std::string> calls;
    int32_t breakAnswer = 0;   // what SO_BREAK answers
    int maxCalls = 1000000;    // a guard against a reader that never ends

    // Installs a routine for each ID the filter calls, and the user words that lead back here.
    void install(Proc *proc);
    void clear() { calls.clear(); }
    // Lines that start with prefix.
    std::vector<std::string> with(const std::string &prefix) const;
};

// One stream on a CountingFile, set up as a host does it, torn down at the end.
struct Stream {
    CountingFile file;
    Recorder recorder;
    Proc *proc = nullptr;
    CharFile *chars = nullptr;
    FilterInfo info{};
    bool opened = false;  // VwStreamOpen was called, so VwStreamClose may be called

    explicit Stream(Bytes bytes, bool installRoutines = true);
    ~Stream();
    Stream(const Stream &) = delete;
    Stream &operator=(const Stream &) = delete;

    int32_t open(int32_t type = VW_TYPE_WPG);
    int32_t section();
    int32_t read();
    // Reads until a vector read returns -1; at most maxCalls read calls. Returns the calls made.
    int readToEnd(int maxCalls = 10000);
};

std::string Hex(const void *data, size_t size);

}  // namespace fakes
