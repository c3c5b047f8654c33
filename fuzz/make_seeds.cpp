// Writes the seed corpora of the two fuzz targets.
//
//   make_seeds FILTER_DIR READER_DIR [FILE.wpg ...]
//
// FILTER_DIR receives WPG pictures built here (every record kind, every bitmap depth and opcode,
// each length form) and the given files, each with the settings byte of fuzz_filter: every host
// mode under the file-type number its first bytes call for, the other number, and a few host
// faults. READER_DIR receives short operation sequences for fuzz_record_reader.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/counting_host.h"
#include "fuzz/seed_pictures.h"

using vswpgfuzz::Bytes;
using vswpgfuzz::Seed;

namespace {

void Write(const std::string &path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One file in its host modes and under both file-type numbers, and with a few host faults.
void WriteFilterVariants(const std::string &dir, const Seed &seed) {
    using vswpgfuzz::Mode;
    const bool header = seed.bytes.size() >= 4 && seed.bytes[0] == 0xFF && seed.bytes[1] == 'W' &&
                        seed.bytes[2] == 'P' && seed.bytes[3] == 'C';
    const int32_t type = header ? VW_TYPE_WPG : VW_TYPE_WPG_DATA;
    const int32_t other = header ? VW_TYPE_WPG_DATA : VW_TYPE_WPG;
    auto put = [&](const std::string &suffix, std::initializer_list<uint8_t> tail) {
        Bytes b = seed.bytes;
        b.insert(b.end(), tail);
        Write(dir + "/" + seed.name + suffix, b);
    };
    put(".default", {vswpgfuzz::TailByte(Mode::Default, type)});
    put(".stop", {vswpgfuzz::TailByte(Mode::Stop, type)});
    put(".resume", {vswpgfuzz::TailByte(Mode::Resume, type)});
    put(".rewind", {vswpgfuzz::TailByte(Mode::Rewind, type)});
    put(".other_type", {vswpgfuzz::TailByte(Mode::Default, other)});
    const uint8_t resume = vswpgfuzz::TailByte(Mode::Resume, type);
    put(".read_fault", {2, static_cast<uint8_t>(resume | 1 << 3)});    // reads fail from the 3rd
    put(".seek_fault", {3, static_cast<uint8_t>(resume | 2 << 3)});    // seeks fail from the 4th
    put(".short_reads", {99, static_cast<uint8_t>(resume | 3 << 3)});  // at most 100 bytes a read
}

std::vector<Seed> ReaderSeeds() {
    // shape byte, size step (or size), then operations (see fuzz_record_reader.cpp).
    return {
        {"reads_small", {0x00, 100, 0, 0, 1, 2, 3, 7, 10, 0, 0}},
        {"across_blocks", {0x01, 5, 7, 255, 7, 255, 0, 1, 2, 9}},
        {"exact_block", {0x01, 0, 7, 250, 7, 10, 0, 0, 4, 0, 0, 0, 0, 0}},
        {"seek_far", {0x02, 3, 4, 0x00, 0x00, 0x00, 0x80, 0, 1, 5, 0x10, 0, 0, 0, 0}},
        {"seek_top", {0x02, 3, 6, 17, 0, 0, 7, 255, 0, 6, 0, 0, 0, 0}},
        {"seek_relative", {0x03, 9, 5, 0xF0, 0xFF, 0xFF, 0xFF, 0, 6, 13, 0xFE, 1, 0, 6, 14, 3, 5, 0}},
        {"save_restore", {0x01, 100, 7, 30, 8, 1, 7, 200, 8, 0, 0, 8, 1, 6, 20, 0, 0, 8, 2, 0}},
        {"lengths", {0x05, 0x00, 0x20, 9, 9, 9, 4, 0xFF, 0x0F, 0, 0, 9, 9}},
        {"empty_file", {0x00, 0, 0, 1, 2, 6, 0, 0, 0, 0, 8, 1}},
        {"before_first_read", {0x00, 50, 6, 15, 0x10, 0, 0, 0, 6, 14, 0, 1, 7, 3}},
    };
}

Bytes ReadFile(const char *path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string BaseName(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FILTER_DIR READER_DIR [FILE ...]\n", argv[0]);
        return 2;
    }
    const std::string filterDir = argv[1];
    const std::string readerDir = argv[2];
    size_t count = 0;
    for (const Seed &seed : vswpgfuzz::BuiltSeeds()) {
        WriteFilterVariants(filterDir, seed);
        ++count;
    }
    for (int i = 3; i < argc; ++i) {
        WriteFilterVariants(filterDir, {BaseName(argv[i]), ReadFile(argv[i])});
        ++count;
    }
    for (const Seed &seed : ReaderSeeds()) Write(readerDir + "/" + seed.name, seed.bytes);
    std::printf("make_seeds: %zu pictures for fuzz_filter, %zu sequences for fuzz_record_reader\n",
                count, ReaderSeeds().size());
    return 0;
}
