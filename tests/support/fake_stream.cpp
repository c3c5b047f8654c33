/*
 * Stands in for both neighbours of the filter: the block file it reads from and the output
 * routines it calls. Stream wires a CountingFile and a Recorder to one Proc, drives open, section
 * and read, and tears them down in reverse. File requests land in counters and lists, output calls
 * become lines of text in the order they arrive. The handlers are plain functions, so they find
 * their object through a cast, a thread-local pointer or the two user words.
 */
#include "fake_stream.h"

#include <algorithm>
#include <cstring>

namespace fakes {

namespace {

// Valid only while the BlockFile handed out lies at the very start of its CountingFile.
CountingFile *Self(BlockFile *file) { return reinterpret_cast<CountingFile *>(file); }

int32_t Close(BlockFile *file) {
    ++Self(file)->closes;
    return 0;
}

int32_t Read(BlockFile *file, void *buffer, uint32_t count, uint32_t *got) {
    CountingFile *f = Self(file);
    ++f->reads;
    f->readAt.push_back(static_cast<uint32_t>(f->position));
    f->readCounts.push_back(count);
    size_t n = 0;
    // Reading at or past the end gives 0 bytes, not an error. With 10 bytes of data at position 8,
    // a request for 5 copies 2.
    if (f->position < f->data.size())
        n = std::min<size_t>(count, f->data.size() - static_cast<size_t>(f->position));
    if (n != 0) std::memcpy(buffer, f->data.data() + f->position, n);
    f->position += n;
    *got = f->reportedCount != 0 ? f->reportedCount : static_cast<uint32_t>(n);
    // A forced failure still copies the bytes, advances the position and sets the count.
    return f->failRead ? -1 : 0;
}

int32_t Seek(BlockFile *file, uint32_t origin, uint32_t offset) {
    CountingFile *f = Self(file);
    ++f->seeks;
    f->seekOffsets.push_back(offset);
    f->seekOrigins.push_back(origin);
    if (origin == 2) {
        // From the end, the offset is read as signed: 0xFFFFFFFC is -4, which in 10 bytes gives
        // position 6. A result before the start fails and leaves the position alone, though the
        // seek is already recorded.
        const int64_t at = static_cast<int64_t>(f->data.size()) + static_cast<int32_t>(offset);
        if (at < 0) return -1;
        f->position = static_cast<uint64_t>(at);
        return 0;
    }
    // Any other origin counts as absolute, and a position past the end is accepted.
    f->position = offset;
    return 0;
}

int32_t Tell(BlockFile *file, uint32_t *position) {
    CountingFile *f = Self(file);
    ++f->tells;
    if (f->failTell) return -1;
    *position = static_cast<uint32_t>(f->position);
    return 0;
}

// The file whose OpenFile requests are served on this thread: the one last constructed or reset.
// OpenFile needs it because it does not take its file from its arguments.
thread_local CountingFile *gOpening = nullptr;

int32_t OpenFile(BlockFile **opened, uint32_t mode, const void *name, uint32_t) {
    CountingFile *f = gOpening;
    if (f == nullptr) return -1;
    CountingFile::Open entry{mode, {}, nullptr};
    if (mode == VW_BLOCK_OPEN_RECORD) {
        const auto *record = static_cast<const BlockNameRecord *>(name);
        entry.recordFile = record->file;
        // The length is bounded because the name may fill its field without a terminator.
        entry.name.assign(record->baseName, strnlen(record->baseName, VW_BASE_NAME_SIZE));
    } else {
        entry.name = static_cast<const char *>(name);
    }
    // Recorded before the mode is checked, so refused attempts show up too.
    f->opens.push_back(entry);
    if (std::find(f->openModes.begin(), f->openModes.end(), mode) == f->openModes.end()) return -1;
    if (!f->child) {
        f->child = std::make_unique<CountingFile>();
        // Constructing the child made it the current file; later opens must still reach the
        // parent.
        gOpening = f;
    }
    *opened = f->child->block();
    return 0;
}

// Output routines. The two user words carry the recorder's address.
Recorder *Rec(uint32_t user1, uint32_t user2) {
    // Joins the halves that install split. Two shifts by 16 stand for one by 32, which would be
    // undefined where a pointer has 32 bits.
    return reinterpret_cast<Recorder *>(static_cast<uintptr_t>(user1) |
                                        (static_cast<uintptr_t>(user2) << 16 << 16));
}

void Add(Recorder *r, std::string line) {
    // Lines beyond maxCalls are dropped silently, so a runaway picture cannot grow the list
    // without end.
    if (static_cast<int>(r->calls.size()) < r->maxCalls) r->calls.push_back(std::move(line));
}

int32_t OnBreak(int32_t code, int32_t, uint32_t u1, uint32_t u2) {
    Recorder *r = Rec(u1, u2);
    Add(r, "SO_BREAK " + std::to_string(code) + " " + std::to_string(r->breakAnswer));
    return r->breakAnswer;
}

// The arguments do not say which routine was called, so the template parameter carries it into the
// log line.
template <int Id>
int32_t OnValue(int32_t value, uint32_t u1, uint32_t u2) {
    Add(Rec(u1, u2), std::string(Id == SO_SECTION_KIND ? "SO_SECTION_KIND " : "SO_GIVE_UP ") +
                         std::to_string(value));
    return 0;
}

template <int Id>
int32_t OnAddress(const void *data, uint32_t u1, uint32_t u2) {
    switch (Id) {
        case SO_VECTOR_HEADER: Add(Rec(u1, u2), "SO_VECTOR_HEADER " + Hex(data, 20)); break;
        case SO_BITMAP_HEADER: Add(Rec(u1, u2), "SO_BITMAP_HEADER " + Hex(data, 20)); break;
        // No length comes with a scan line, so its bytes are not logged; the headers above must
        // have 20 readable bytes.
        default: Add(Rec(u1, u2), "SO_SCAN_LINE"); break;
    }
    return 0;
}

template <int Id>
int32_t OnNoArg(uint32_t u1, uint32_t u2) {
    Add(Rec(u1, u2), Id == SO_PALETTE_BEGIN ? "SO_PALETTE_BEGIN" : "SO_PALETTE_END");
    return 0;
}

int32_t OnEntry(int32_t r, int32_t g, int32_t b, uint32_t u1, uint32_t u2) {
    Add(Rec(u1, u2), "SO_PALETTE_ENTRY " + std::to_string(r) + " " + std::to_string(g) + " " +
                         std::to_string(b));
    return 0;
}

template <int Id>
int32_t OnDraw(int32_t code, int32_t size, const void *payload, uint32_t u1, uint32_t u2) {
    std::string line = Id == SO_DRAW_ATTR ? "SO_DRAW_ATTR " : "SO_DRAW_OBJECT ";
    line += std::to_string(code) + " " + std::to_string(size);
    // The payload is not touched when the size is zero or negative.
    if (size > 0) line += " " + Hex(payload, static_cast<size_t>(size));
    Add(Rec(u1, u2), std::move(line));
    return 0;
}

template <typename Fn>
SoRtn As(Fn fn) {
    // The cast hides the signature from the compiler, so each handler must match what the filter
    // passes for its slot.
    return reinterpret_cast<SoRtn>(fn);
}

}  // namespace

std::string Hex(const void *data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    const auto *p = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < size; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

CountingFile::CountingFile(Bytes bytes) : data(std::move(bytes)) {
    base.close = Close;
    base.read = Read;
    base.seek = Seek;
    base.tell = Tell;
    base.open = OpenFile;
    gOpening = this;
}

CountingFile::~CountingFile() {
    // An older file going away must not disconnect a newer one.
    if (gOpening == this) gOpening = nullptr;
}

// Clears only the records; data, position and the failure settings stay.
void CountingFile::resetCounts() {
    reads = seeks = tells = closes = 0;
    readAt.clear();
    readCounts.clear();
    seekOffsets.clear();
    seekOrigins.clear();
    opens.clear();
    gOpening = this;
}

void Recorder::install(Proc *proc) {
    VwSetSoRtn(SO_BREAK, As(&OnBreak), proc);
    VwSetSoRtn(SO_SECTION_KIND, As(&OnValue<SO_SECTION_KIND>), proc);
    VwSetSoRtn(SO_GIVE_UP, As(&OnValue<SO_GIVE_UP>), proc);
    VwSetSoRtn(SO_BITMAP_HEADER, As(&OnAddress<SO_BITMAP_HEADER>), proc);
    VwSetSoRtn(SO_VECTOR_HEADER, As(&OnAddress<SO_VECTOR_HEADER>), proc);
    VwSetSoRtn(SO_SCAN_LINE, As(&OnAddress<SO_SCAN_LINE>), proc);
    VwSetSoRtn(SO_PALETTE_BEGIN, As(&OnNoArg<SO_PALETTE_BEGIN>), proc);
    VwSetSoRtn(SO_PALETTE_END, As(&OnNoArg<SO_PALETTE_END>), proc);
    VwSetSoRtn(SO_PALETTE_ENTRY, As(&OnEntry), proc);
    VwSetSoRtn(SO_DRAW_ATTR, As(&OnDraw<SO_DRAW_ATTR>), proc);
    VwSetSoRtn(SO_DRAW_OBJECT, As(&OnDraw<SO_DRAW_OBJECT>), proc);
    // The filter keeps this raw address, so the Recorder must not move or die while the Proc is in
    // use.
    const auto self = reinterpret_cast<uintptr_t>(this);
    VwSetUser(static_cast<uint32_t>(self), static_cast<uint32_t>(self >> 16 >> 16), proc);
}

// Plain prefix match: "SO_DRAW_ATTR 1" also finds codes 10 to 19.
std::vector<std::string> Recorder::with(const std::string &prefix) const {
    std::vector<std::string> out;
    for (const std::string &c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
    return out;
}

Stream::Stream(Bytes bytes, bool installRoutines) : file(std::move(bytes)) {
    proc = VwAllocProc();
    VwLocalUp(file.block(), &chars, proc);
    if (installRoutines) recorder.install(proc);
}

Stream::~Stream() {
    if (opened) VwStreamClose(chars, proc);
    BlockFile *back = nullptr;
    VwLocalDown(chars, &back, proc);
    VwFreeProc(proc);
}

int32_t Stream::open(int32_t type) {
    // Set before the call, so the destructor closes the stream even after a failed open.
    opened = true;
    return VwStreamOpen(chars, type, 0, &info, proc);
}
int32_t Stream::section() { return VwStreamSection(chars, proc); }
int32_t Stream::read() { return VwStreamRead(chars, proc); }

// Returns the 1-based number of the read that gave -1, or maxCalls + 1 if none did: with a limit
// of 3, ending on the second read gives 2 and never ending gives 4.
int Stream::readToEnd(int maxCalls) {
    for (int i = 1; i <= maxCalls; ++i)
        if (read() == -1) return i;
    return maxCalls + 1;
}

}  // namespace fakes
