// Reading allocates nothing once a stream is open: for each bitmap encoding and for a vector
// picture, the picture is read whole, then line by line (or object by object) with a stop at every
// break, each time again on the stream the hosts' read loop opened, and after restores to saved
// points, while every malloc, calloc, realloc and operator new is counted. A counting check, not a
// timed one.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "bench_host.h"
#include "host/stream.h"

using namespace vswpgbench;

namespace {

// Where the counter's own check keeps its allocations, so that the compiler cannot drop them.
void *volatile gKept = nullptr;

int passed = 0;
int failed = 0;

void Expect(const std::string &what, bool ok, uint64_t allocations, uint64_t units,
            const char *unit) {
    const bool good = ok && allocations == 0;
    std::printf("%s %s: %llu allocations over %llu %s%s\n", good ? "ok  " : "FAIL", what.c_str(),
                static_cast<unsigned long long>(allocations), static_cast<unsigned long long>(units),
                unit, ok ? "" : " (the picture did not read as expected)");
    (good ? passed : failed)++;
}

// Reads the picture twice whole, then with a stop at every break, each time again on the open
// stream; then from saved points.
void CheckPicture(const std::string &name, const Bytes &file, int32_t sectionKind, uint64_t expectedUnits) {
    const bool bitmap = sectionKind == SO_SECTION_BITMAP;
    const char *unit = bitmap ? "lines" : "objects";
    const auto units = [bitmap](const Counts &c) { return bitmap ? c.lines : c.drawn; };
    struct Reading {
        const char *what;
        vswpghost::BreakPolicy policy;
        uint64_t times;
    };
    const Reading readings[] = {{"whole picture in one call", vswpghost::BreakPolicy::Continue, 2},
                                {"a call per break", vswpghost::BreakPolicy::Stop, 1}};
    for (const Reading &r : readings) {
        uint64_t left = r.times;
        const Passes p = ReadPasses(file, r.policy, [&left] { return left-- != 0; });
        const bool ok = p.first.sectionKind == sectionKind && p.outcome.end == vswpghost::ReadEnd::Ended &&
                        p.readings == r.times && units(p.again) == r.times * expectedUnits;
        Expect(name + ", " + r.what + ", again on the open stream", ok, p.allocations,
               units(p.again), unit);
    }

    // Save after every call of a read with stops, then restore each saved point in turn and read
    // one more call from there: the restore and the read after it allocate nothing either. The
    // stream's routines are the filter's own, which answer every break with a stop.
    vswpghost::MemoryFile memory(file);
    vswpghost::Stream s(Rtns());
    if (!s.Begin(memory.block()) || s.Open(FileTypeOf(file)) < 0 || s.Section() != 0) {
        Expect(name + ", open", false, 0, 0, "");
        return;
    }
    std::vector<SaveData> points;
    points.reserve(40);
    for (uint64_t i = 0; i < 40 && i < expectedUnits; ++i) {
        s.Read();
        points.push_back(s.Save());
    }
    uint64_t read = 0;
    const AllocationScope allocations;
    for (const SaveData &d : points) {
        s.Restore(d);
        if (s.Read() == 0) ++read;
    }
    const uint64_t count = allocations.count();
    Expect(name + ", a read after each of " + std::to_string(points.size()) + " restores", read == points.size(),
           count, read, "read calls");
}

}  // namespace

// The counter must see what it is meant to see, or every 0 below would prove nothing: an
// allocation of the program, one of the filter (VwAllocProc allocates the Proc with malloc,
// VwLocalUp the character buffer with calloc) and an operator new.
void CheckCounter() {
    const AllocationScope allocations;
    gKept = std::malloc(16);
    std::free(gKept);
    Proc *proc = VwAllocProc();
    CharFile *chars = nullptr;
    vswpghost::MemoryFile memory(Bytes{1, 2, 3});
    const uint64_t beforeLocalUp = allocations.count();
    VwLocalUp(memory.block(), &chars, proc);
    const bool localUpCounted = allocations.count() == beforeLocalUp + 1;
    BlockFile *back = nullptr;
    VwLocalDown(chars, &back, proc);
    VwFreeProc(proc);
    int *object = new int(7);
    gKept = object;
    delete static_cast<int *>(gKept);
    // malloc, VwAllocProc, the MemoryFile's copy of its bytes, VwLocalUp, new.
    const bool ok = localUpCounted && allocations.count() == 5;
    std::printf("%s the counter sees malloc, calloc and new, in the program and in the filter "
                "(%llu counted, 5 expected)\n",
                ok ? "ok  " : "FAIL", static_cast<unsigned long long>(allocations.count()));
    (ok ? passed : failed)++;
}

int main() {
    CheckCounter();
    const uint16_t width = 333;
    const uint16_t height = 120;
    const struct {
        const char *name;
        BitmapKind kind;
    } kinds[] = {
        {"bitmap 8-bit runs", BitmapKind::Runs8},
        {"bitmap 8-bit literals", BitmapKind::Literals8},
        {"bitmap 2-bit literals", BitmapKind::Literals2},
        {"bitmap 8-bit mixed", BitmapKind::Mixed8},
        {"bitmap 24-bit mixed", BitmapKind::Mixed24},
        {"bitmap 8-bit repeats", BitmapKind::Repeats8},
    };
    for (const auto &k : kinds)
        CheckPicture(k.name, MakeBitmap(k.kind, width, height), SO_SECTION_BITMAP, height);

    const VectorMix mix{.polylines = 20, .lines = 200, .rectangles = 200, .texts = 50,
                        .attributes = true};
    CheckPicture("vector mixed", VectorPicture(mix), SO_SECTION_VECTOR, VectorObjects(mix));

    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
