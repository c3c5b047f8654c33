// The PNG path of a bitmap against its limit, in one process, on two big generated bitmaps (an
// 8-bit 4000 x 4000 and a 24-bit 3000 x 2000: smooth gradients with sparse noise, so that they
// compress about as photographs and scans do). The limit is zlib compressing the same rows, each
// with its filter byte, in one stream in this thread, at the same level: what no PNG writer on
// zlib can beat in one thread. Also the PNG library's own encoder at its defaults, the reference
// for the default level. Prints time, size and the memory the encoder added to the process.
//
//   vswpg_png_limit_bench 8|24 [threads]         one bitmap, each path, the default level
//   vswpg_png_limit_bench 8|24 levels [threads]  levels 0-9 of the PNG path and of the limit
//   vswpg_png_limit_bench 8|24 write OUT.png|.pdf|.svg [scale]  the bitmap's file, to look at
// One bitmap a run, so that the peak memory is that bitmap's.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <spng.h>
#include <zlib.h>

#include "convert/sink/bitmap_picture_sink.h"
#include "convert/pdf/pdf_bitmap.h"
#include "convert/png/png_bitmap.h"
#include "convert/svg/svg_bitmap.h"

namespace {

using namespace vswpgconv;
using Clock = std::chrono::steady_clock;

struct Bitmap {
    const char *name;
    BitmapInfo info;
    std::vector<uint8_t> pixels;  // the lines, one after another
    const uint8_t *line(uint32_t y) const { return pixels.data() + size_t{y} * info.bytesPerLine; }
};

uint32_t g_state = 12345;
uint32_t Random() {
    g_state = g_state * 1664525u + 1013904223u;
    return g_state >> 8;
}

Bitmap Make8() {
    Bitmap b{"8-bit 4000 x 4000", {}, {}};
    b.info.width = b.info.height = 4000;
    b.info.bitsPerPixel = 8;
    b.info.bytesPerLine = 4000;
    for (int i = 0; i < 256; ++i) {
        b.info.palette.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)});
    }
    b.pixels.resize(size_t{4000} * 4000);
    for (uint32_t y = 0; y < 4000; ++y) {
        for (uint32_t x = 0; x < 4000; ++x) {
            uint32_t v = (x / 9 + (y * y) / 20000 + ((x / 250 + y / 250) % 2) * 40) & 0xFF;
            if (Random() % 16 == 0) v = (v + Random() % 6) & 0xFF;
            b.pixels[size_t{y} * 4000 + x] = static_cast<uint8_t>(v);
        }
    }
    return b;
}

Bitmap Make24() {
    Bitmap b{"24-bit 3000 x 2000", {}, {}};
    b.info.width = 3000;
    b.info.height = 2000;
    b.info.bitsPerPixel = 24;
    b.info.bytesPerLine = 9000;
    b.pixels.resize(size_t{9000} * 2000);
    for (uint32_t y = 0; y < 2000; ++y) {
        for (uint32_t x = 0; x < 3000; ++x) {
            uint8_t *p = b.pixels.data() + size_t{y} * 9000 + size_t{x} * 3;
            const uint32_t noise = Random() % 4 == 0 ? Random() % 5 : 0;
            p[0] = static_cast<uint8_t>(x * 255 / 3000 + noise);
            p[1] = static_cast<uint8_t>(y * 255 / 2000 + noise);
            p[2] = static_cast<uint8_t>(((x + y) / 20 + (x * y) / 90000) + noise);
        }
    }
    return b;
}

// Resident memory now and at its peak, KiB (Linux).
long CurrentKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
    }
    return 0;
}
long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Takes the bytes, keeps their count: the output costs neither time nor memory.
class CountingSink : public OutputSink {
protected:
    bool DoWrite(const void *, size_t) override { return true; }
};

struct Result {
    double seconds = 0;
    uint64_t bytes = 0;
};

Result ZlibLimit(const Bitmap &b, int level) {
    const auto start = Clock::now();
    z_stream z{};
    deflateInit(&z, level);
    std::vector<uint8_t> row(b.info.bytesPerLine + 1, 0), out(1 << 20);
    uint64_t total = 0;
    for (uint32_t y = 0; y <= b.info.height; ++y) {
        const bool last = y == b.info.height;
        if (!last) std::memcpy(row.data() + 1, b.line(y), b.info.bytesPerLine);
        z.next_in = row.data();
        z.avail_in = last ? 0 : static_cast<uInt>(row.size());
        int rc;
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            total += out.size() - z.avail_out;
        } while (z.avail_out == 0 || (last && rc != Z_STREAM_END));
    }
    deflateEnd(&z);
    return {std::chrono::duration<double>(Clock::now() - start).count(), total};
}

Result Ours(const Bitmap &b, int level, unsigned threads, bool pdf = false) {
    const auto start = Clock::now();
    CountingSink sink;
    PngBitmapOptions options;
    options.compression = level;
    options.threads = threads;
    std::unique_ptr<PngBitmap> writer = pdf ? std::make_unique<PdfBitmap>(sink, options)
                                            : std::make_unique<PngBitmap>(sink, options);
    PngBitmap &png = *writer;
    bool ok = png.Begin(b.info);
    for (uint32_t y = 0; ok && y < b.info.height; ++y) ok = png.Line(y, b.line(y));
    ok = ok && png.End();
    if (!ok) std::fprintf(stderr, "PNG failed: %s\n", sink.error().c_str());
    return {std::chrono::duration<double>(Clock::now() - start).count(), sink.written()};
}

int CountBytes(spng_ctx *, void *user, void *, size_t length) {
    *static_cast<uint64_t *>(user) += length;
    return 0;
}

// The PNG library's own progressive encoder, every setting at its default.
Result Library(const Bitmap &b) {
    const auto start = Clock::now();
    uint64_t total = 0;
    spng_ctx *ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_png_stream(ctx, &CountBytes, &total);
    spng_ihdr ihdr{};
    ihdr.width = b.info.width;
    ihdr.height = b.info.height;
    ihdr.bit_depth = 8;
    ihdr.color_type = b.info.bitsPerPixel == 24 ? 2 : 3;
    spng_set_ihdr(ctx, &ihdr);
    if (ihdr.color_type == 3) {
        spng_plte plte{};
        plte.n_entries = 256;
        for (int i = 0; i < 256; ++i) plte.entries[i] = {b.info.palette[i].r, b.info.palette[i].g, b.info.palette[i].b, 255};
        spng_set_plte(ctx, &plte);
    }
    spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    for (uint32_t y = 0; y < b.info.height; ++y) spng_encode_row(ctx, b.line(y), b.info.bytesPerLine);
    spng_ctx_free(ctx);
    return {std::chrono::duration<double>(Clock::now() - start).count(), total};
}

void Print(const char *what, const Result &r, const Result *limit) {
    std::printf("  %-28s %8.3f s %11llu bytes", what, r.seconds, static_cast<unsigned long long>(r.bytes));
    if (limit != nullptr) {
        std::printf("   %.2fx the limit's time, %+.1f %% its size", r.seconds / limit->seconds,
                    100.0 * (static_cast<double>(r.bytes) / static_cast<double>(limit->bytes) - 1));
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2 || (std::strcmp(argv[1], "8") != 0 && std::strcmp(argv[1], "24") != 0)) {
        std::fprintf(stderr, "usage: %s 8|24 [levels] [threads]\n", argv[0]);
        return 2;
    }
    const bool levels = argc > 2 && std::strcmp(argv[2], "levels") == 0;
    const int threadArg = levels ? 3 : 2;
    const unsigned threads = argc > threadArg ? static_cast<unsigned>(std::atoi(argv[threadArg])) : 0;
    {
        const Bitmap b = std::strcmp(argv[1], "8") == 0 ? Make8() : Make24();
        if (argc > 3 && std::strcmp(argv[2], "write") == 0) {
            const int fd = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0) return 1;
            FdSink sink(fd);
            BitmapInfo info = b.info;
            info.scale = argc > 4 ? std::atof(argv[4]) : 1.0;
            std::unique_ptr<BitmapSink> writer;
            if (std::strstr(argv[3], ".pdf") != nullptr) writer = std::make_unique<PdfBitmap>(sink);
            else if (std::strstr(argv[3], ".svg") != nullptr) writer = std::make_unique<SvgBitmap>(sink);
            else writer = std::make_unique<PngBitmap>(sink);
            BitmapSink &png = *writer;
            bool ok = png.Begin(info);
            for (uint32_t y = 0; ok && y < info.height; ++y) ok = png.Line(y, b.line(y));
            ok = ok && png.End() && sink.Flush();
            ::close(fd);
            if (!ok) std::fprintf(stderr, "%s\n", sink.error().c_str());
            return ok ? 0 : 1;
        }
        std::printf("%s (%zu bytes of lines)\n", b.name, b.pixels.size());
        if (levels) {
            for (int level = 0; level <= 9; ++level) {
                const Result limit = ZlibLimit(b, level);
                const Result ours = Ours(b, level, threads);
                std::printf("  level %d: limit %7.3f s %10llu bytes   PNG %7.3f s %10llu bytes\n", level,
                            limit.seconds, static_cast<unsigned long long>(limit.bytes), ours.seconds,
                            static_cast<unsigned long long>(ours.bytes));
            }
            return 0;
        }
        const Result limit = ZlibLimit(b, kDefaultPngCompression);
        Print("limit (zlib, one thread)", limit, nullptr);
        const long before = CurrentKiB();
        const long peakBefore = PeakKiB();
        const Result ours = Ours(b, -1, threads);
        const long peak = PeakKiB();
        Print("PNG path", ours, &limit);
        Print("PNG path, one thread", Ours(b, -1, 1), &limit);
        Print("PNG library, its defaults", Library(b), &limit);
        Print("PDF path", Ours(b, -1, threads, true), &limit);
        std::printf("  PNG path memory: %ld KiB above the %ld KiB before it (peak %ld KiB, before %ld)\n",
                    peak > peakBefore ? peak - before : 0, before, peak, peakBefore);
    }
    return 0;
}
