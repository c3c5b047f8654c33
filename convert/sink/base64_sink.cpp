/*
 * Turns a byte stream into base64 on its way to another sink. DoWrite first completes the
 * three-byte group an earlier write left open, then encodes whole groups into a stack buffer that
 * Send passes on, and keeps the one or two bytes left over for the next call. Finish must come
 * last, as the final remainder is written only there.
 */
#include "convert/sink/base64_sink.h"

namespace vswpgconv {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Bytes of output gathered before they go to the target.
constexpr size_t kChunk = 4096;

inline void Encode(const uint8_t in[3], char out[4]) {
    out[0] = kAlphabet[in[0] >> 2];
    out[1] = kAlphabet[((in[0] & 3) << 4) | (in[1] >> 4)];
    out[2] = kAlphabet[((in[1] & 15) << 2) | (in[2] >> 6)];
    out[3] = kAlphabet[in[2] & 63];
}

}  // namespace

// Takes over the target's reason and status, so that this sink's own ok() turns false as well.
bool Base64Sink::Send(const char *text, size_t n) {
    if (target_.Write(text, n)) return true;
    Fail(target_.error(), target_.status());
    return false;
}

bool Base64Sink::DoWrite(const void *data, size_t n) {
    if (finished_) {
        Fail("base64 output written after its end");
        return false;
    }
    const auto *in = static_cast<const uint8_t *>(data);
    char out[kChunk];
    size_t used = 0;
    // Complete the group begun by the last write.
    if (heldCount_ > 0) {
        uint8_t group[3] = {held_[0], held_[1], 0};
        while (heldCount_ < 3 && n > 0) {
            group[heldCount_++] = *in++;
            --n;
        }
        if (heldCount_ < 3) {
            held_[0] = group[0];
            held_[1] = group[1];
            return true;
        }
        Encode(group, out);
        used = 4;
        heldCount_ = 0;
    }
    for (; n >= 3; in += 3, n -= 3) {
        if (used + 4 > kChunk) {
            if (!Send(out, used)) return false;
            used = 0;
        }
        Encode(in, out + used);
        used += 4;
    }
    for (size_t i = 0; i < n; ++i) held_[heldCount_++] = in[i];
    return used == 0 || Send(out, used);
}

// Bytes in held_ stay behind, since a group cut short here would put padding in mid-stream.
bool Base64Sink::DoFlush() {
    if (target_.Flush()) return true;
    Fail(target_.error(), target_.status());
    return false;
}

bool Base64Sink::Finish() {
    if (!ok()) return false;
    if (finished_) return true;
    finished_ = true;
    if (heldCount_ == 0) return true;
    // A lone byte 77 gives the group 77, 0, 0 and so TQAA, whose last two characters become
    // padding: TQ==.
    const uint8_t group[3] = {held_[0], heldCount_ > 1 ? held_[1] : uint8_t{0}, 0};
    char out[4];
    Encode(group, out);
    out[3] = '=';
    if (heldCount_ == 1) out[2] = '=';
    heldCount_ = 0;
    return Send(out, 4);
}

}  // namespace vswpgconv
