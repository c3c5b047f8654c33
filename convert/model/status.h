// How converting a picture ended, from the reader to the exit status: one status with its one-line
// message, set where the outcome is known (the filter's answer, a bound, a sink that failed) and
// handed up unchanged. Nothing on the way decides a status from the words of a message.
#pragma once

#include <cstdint>

namespace vswpgconv {

enum class Status : uint8_t {
    Ok,
    Partial,       // written, but the file ends before the picture does (the message warns)
    Unreadable,    // the file cannot be opened or read again
    Refused,       // the filter refuses the file: not a WPG picture, protected, an unknown kind
    NoPicture,     // nothing to draw: no drawing or bitmap record, or an empty frame
    Unsupported,   // the picture holds what is not converted (a bitmap's depth), or asks what cannot be done
    Truncated,     // the file ends before the picture does, and all of it was asked for (--strict)
    Bound,         // a bound of the conversion was reached; the message names the option that raises it
    NoSuchPage,    // the page asked for is not in the picture
    OutOfMemory,   // the machine's memory ran out
    OutputFailed,  // the output could not be written: a sink failed (in the system's words)
    Unavailable,   // this build does not write the format
};

// The output is complete and may be kept.
constexpr bool Written(Status status) { return status == Status::Ok || status == Status::Partial; }

// The message is about the output rather than the input.
constexpr bool AboutOutput(Status status) { return status == Status::OutputFailed || status == Status::Unavailable; }

}  // namespace vswpgconv
