// An output sink into one block of malloc'd memory, grown by doubling, that the caller of the C
// API takes and frees with vswpg_free (free). Running out of memory fails the sink as such.
#pragma once

#include <cstdlib>

#include "convert/sink/output_sink.h"

namespace vswpgapi {

class MallocSink : public vswpgconv::OutputSink {
public:
    MallocSink() = default;
    ~MallocSink() override { std::free(data_); }

    // The bytes, now the caller's; the sink is empty after.
    void *Take(size_t &size) {
        void *data = data_;
        size = size_;
        data_ = nullptr;
        size_ = capacity_ = 0;
        return data;
    }

protected:
    bool DoWrite(const void *data, size_t n) override;

private:
    unsigned char *data_ = nullptr;
    size_t size_ = 0, capacity_ = 0;
};

}  // namespace vswpgapi
