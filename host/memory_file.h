// A BlockFile over bytes in memory, with fault injection for tests: reads or seeks that fail from
// the N-th call on, tells that fail, and short reads. Opening by name (modes 1 and 9) looks the
// name up in an optional table of further in-memory files.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/block_record.h"
#include "vswpg/files.h"

namespace vswpghost {

// Faults a MemoryFile produces. A value of 0 turns the fault off.
struct MemoryFaults {
    uint32_t failReadFrom = 0;  // the N-th read call (counting from 1) and every later one fail
    uint32_t failSeekFrom = 0;  // likewise for seek calls
    uint32_t failTellFrom = 0;  // likewise for tell calls
    uint32_t maxReadBytes = 0;  // a read gives at most this many bytes
};

// Names the open routine finds. Mode 9 looks the record's base name up in the directory of the
// record's file (shared with the files opened from it); mode 1, whose call does not say which file
// it is made on, looks the whole name up in the process-wide directory (SetGlobalDirectory).
// A file opened either way is a copy that its close frees.
using MemoryDirectory = std::map<std::string, std::vector<uint8_t>>;

class MemoryFile {
public:
    explicit MemoryFile(std::vector<uint8_t> data, MemoryFaults faults = {},
                        std::shared_ptr<const MemoryDirectory> directory = nullptr);
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;
    ~MemoryFile() = default;

    // The object to hand to the filter; valid as long as this MemoryFile lives.
    BlockFile *block() { return record_.block(); }

    // The MemoryFile behind a BlockFile made by this class, or null for any other object.
    static MemoryFile *From(BlockFile *file);

    static void SetGlobalDirectory(std::shared_ptr<const MemoryDirectory> directory);

    const std::vector<uint8_t> &data() const { return data_; }
    uint32_t position() const { return position_; }
    uint32_t readCalls() const { return readCalls_; }
    uint32_t seekCalls() const { return seekCalls_; }
    uint32_t tellCalls() const { return tellCalls_; }
    uint32_t closeCalls() const { return closeCalls_; }
    MemoryFaults &faults() { return faults_; }

    // The routines of the record the filter calls (host/block_record.h).
    int32_t CloseFile();
    int32_t ReadFile(void *buffer, uint32_t count, uint32_t *got);
    int32_t SeekFile(uint32_t origin, uint32_t offset);
    int32_t TellFile(uint32_t *position);
    static int32_t OpenFile(BlockFile **opened, uint32_t mode, const void *name, uint32_t last);

private:
    static std::mutex &GlobalMutex();
    static std::shared_ptr<const MemoryDirectory> &GlobalDirectory();

    BlockRecord<MemoryFile> record_;
    std::vector<uint8_t> data_;
    MemoryFaults faults_;
    std::shared_ptr<const MemoryDirectory> directory_;
    uint32_t position_ = 0;
    uint32_t readCalls_ = 0;
    uint32_t seekCalls_ = 0;
    uint32_t tellCalls_ = 0;
    uint32_t closeCalls_ = 0;
    bool ownedByClose_ = false;  // made by the open routine: its close frees it
};

}  // namespace vswpghost
