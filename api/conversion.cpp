// Converting a picture: into memory, into a file by wpgconv's safe way of writing one, and into
// RGBA pixels (its PNG, decoded). Statuses and messages are the converter's, said about the input
// or the output as wpgconv says them.
#include <cstring>
#include <exception>
#include <new>

#include "convert/batch/interrupt_cleanup.h"
#include "convert_file.h"
#include "convert_options.h"
#include "handles.h"
#include "malloc_sink.h"
#include "palette_turn.h"
#include "rgba_pixels.h"

namespace vswpgapi {

namespace {

// Checks what every conversion checks first; VSWPG_OK to go on.
vswpg_status Prepare(vswpg_picture *picture, const vswpg_options *options, Request &request) {
    // A picture that could not be opened is still a handle, so its stored reason is answered here,
    // before the options are looked at.
    if (picture->openStatus != VSWPG_OK) return Answer(picture, picture->openStatus, picture->openMessage);
    std::string error;
    // The options' text is parsed anew for each conversion. ToRequest resets the request first, so
    // null options mean the defaults with no format given.
    if (!ToRequest(options, request, error)) return Answer(picture, VSWPG_USAGE, error);
    return VSWPG_OK;
}

// page "all": a PDF holds every page already; another format would need a file a page.
vswpg_status AllPages(vswpg_picture *picture, const Request &request) {
    // Reads request.convert.format, so the caller must have settled the format first: "all" with
    // Pdf goes on, "all" with Svg is answered with VSWPG_USAGE.
    if (!request.allPages || request.convert.format == vswpgconv::Format::Pdf) return VSWPG_OK;
    return Answer(picture, VSWPG_USAGE,
                  "page all writes a file a page, which only a PDF holds in one: convert each page with page N");
}

// subject is what the message opens with: the picture's name for output into memory or pixels, the
// output path for a file.
vswpg_status Unavailable(vswpg_picture *picture, const std::string &subject, vswpgconv::Format format) {
    if (vswpgconv::FormatAvailable(format)) return VSWPG_OK;
    return Answer(picture, VSWPG_UNAVAILABLE, subject + ": " + vswpgconv::FormatUnavailable(format));
}

// The answer of a conversion into memory, in wpgconv's words.
vswpg_status Converted(vswpg_picture *picture, const vswpgconv::ConvertResult &result) {
    // Partial keeps its own status and only gains the word "warning". A plain Ok passes no
    // message, which clears the one left by an earlier call.
    const vswpg_status status = FromStatus(result.status);
    if (result.status == vswpgconv::Status::Ok) return Answer(picture, status);
    if (result.status == vswpgconv::Status::Partial)
        return Answer(picture, status, picture->name + ": warning: " + result.message);
    return Answer(picture, status, picture->name + ": " + result.message);
}

// The turn is a local, so it is held for the whole of Convert and given back on return or when an
// exception passes through. Without it the filter could read with the palette a former picture
// left.
vswpgconv::ConvertResult ConvertInto(vswpg_picture *picture, const Request &request, vswpgconv::OutputSink &sink) {
    PaletteTurn turn;
    return vswpgconv::Convert(Filter(), picture->source(), request.convert, sink);
}

// The last dot counts only when it stands in the last part of the path. "a/b.png" gives "png",
// while in "dir.d/out" the dot at 3 comes before the slash at 5, so there is no ending and the
// answer is false.
bool FormatFromPath(const std::string &path, vswpgconv::Format &format) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    return wpgconv::FormatFromName(path.substr(dot + 1), format);
}

// What no C caller may see thrown at it: memory, or another resource (a thread) that ran out.
vswpg_status OutOfMemory(vswpg_picture *picture, const std::exception &error) {
    // Both kinds share one status. Only the second adds what() to the message, since bad_alloc's
    // own text would tell the user nothing more.
    if (dynamic_cast<const std::bad_alloc *>(&error) != nullptr)
        return Answer(picture, VSWPG_OUT_OF_MEMORY, picture->name + ": out of memory while converting the picture");
    return Answer(picture, VSWPG_OUT_OF_MEMORY,
                  picture->name + ": out of resources while converting the picture: " + error.what());
}

}  // namespace

// Maps each converter status to the API's own value by name, so neither enumeration depends on the
// other's numbers or order.
vswpg_status FromStatus(vswpgconv::Status status) {
    using S = vswpgconv::Status;
    switch (status) {
    case S::Ok: return VSWPG_OK;
    case S::Partial: return VSWPG_PARTIAL;
    case S::Unreadable: return VSWPG_UNREADABLE;
    case S::Refused: return VSWPG_REFUSED;
    case S::NoPicture: return VSWPG_NO_PICTURE;
    case S::Unsupported: return VSWPG_UNSUPPORTED;
    case S::Truncated: return VSWPG_TRUNCATED;
    case S::Bound: return VSWPG_BOUND;
    case S::NoSuchPage: return VSWPG_NO_SUCH_PAGE;
    case S::OutOfMemory: return VSWPG_OUT_OF_MEMORY;
    case S::OutputFailed: return VSWPG_OUTPUT_FAILED;
    case S::Unavailable: return VSWPG_UNAVAILABLE;
    }
    // Reached only by a value that is none of the cases above; it counts as refused rather than as
    // a success.
    return VSWPG_REFUSED;
}

}  // namespace vswpgapi

extern "C" {

// Runs the checks in order, converts into a growing block and hands that block over. The caller
// frees it with vswpg_free.
vswpg_status vswpg_convert_to_memory(vswpg_picture *picture, const vswpg_options *options, void **data,
                                     size_t *size) {
    // Cleared before any check can return, so after every failure the caller holds null and 0 and
    // may pass the pointer to vswpg_free.
    if (data != nullptr) *data = nullptr;
    if (size != nullptr) *size = 0;
    // Without a picture there is nowhere to keep a message, so the status is all the caller gets.
    if (picture == nullptr) return VSWPG_USAGE;
    if (data == nullptr || size == nullptr) return vswpgapi::Answer(picture, VSWPG_USAGE, "no place for the output given");
    // No exception may cross into a C caller, so everything that allocates or converts runs inside
    // this block.
    try {
        vswpgapi::Request request;
        if (const vswpg_status status = vswpgapi::Prepare(picture, options, request); status != VSWPG_OK)
            return status;
        // There is no output path here whose ending could tell the format, so the option is
        // required. The two checks after this one need the format too.
        if (!request.formatGiven)
            return vswpgapi::Answer(picture, VSWPG_USAGE, "writing into memory needs the option format (svg, png or pdf)");
        if (const vswpg_status status = vswpgapi::AllPages(picture, request); status != VSWPG_OK) return status;
        if (const vswpg_status status = vswpgapi::Unavailable(picture, picture->name, request.convert.format);
            status != VSWPG_OK)
            return status;
        // Owns the block until Take. On an exception or a failed conversion its destructor frees
        // what was gathered so far.
        vswpgapi::MallocSink sink;
        const vswpgconv::ConvertResult result = vswpgapi::ConvertInto(picture, request, sink);
        const vswpg_status status = vswpgapi::Converted(picture, result);
        // Asks the result whether output was written instead of comparing the status with Ok,
        // since a status other than Ok need not mean that there is no output. Take also sets
        // *size.
        if (result.written()) *data = sink.Take(*size);
        return status;
    } catch (const std::exception &error) {
        return vswpgapi::OutOfMemory(picture, error);
    }
}

// Works as vswpg_convert_to_memory does up to the conversion, but can take the format from the
// path and leaves the writing of the file to wpgconv::ConvertSource.
vswpg_status vswpg_convert_to_file(vswpg_picture *picture, const vswpg_options *options, const char *out_path) {
    if (picture == nullptr) return VSWPG_USAGE;
    try {
        vswpgapi::Request request;
        if (const vswpg_status status = vswpgapi::Prepare(picture, options, request); status != VSWPG_OK)
            return status;
        // A null path becomes the empty string, so both get the same message.
        const std::string out = out_path != nullptr ? out_path : "";
        if (out.empty()) return vswpgapi::Answer(picture, VSWPG_USAGE, "no OUT given");
        if (out == "-") return vswpgapi::Answer(picture, VSWPG_USAGE, "OUT '-' is for wpgconv: convert into memory instead");
        // The option format wins over the ending: with format png, "out.svg" is written as PNG.
        // The ending is looked at only when no format was given, and an unknown one is an error,
        // not a default.
        if (!request.formatGiven && !vswpgapi::FormatFromPath(out, request.convert.format))
            return vswpgapi::Answer(picture, VSWPG_USAGE,
                                    "cannot tell the format from '" + out +
                                        "': give the option format or end OUT in .svg, .png or .pdf");
        if (const vswpg_status status = vswpgapi::AllPages(picture, request); status != VSWPG_OK) return status;
        if (const vswpg_status status = vswpgapi::Unavailable(picture, out, request.convert.format); status != VSWPG_OK)
            return status;
        // Must come before the conversion, which would otherwise write over the picture it is
        // reading. A picture opened from memory has no file to compare with.
        if (picture->file != nullptr && picture->file->IsSameAs(out))
            return vswpgapi::Answer(picture, VSWPG_USAGE, out + ": " + wpgconv::SameAsInput(picture->name));
        // A signal is the program's own: the library installs no handler of its own for it.
        vswpgbatch::LeaveSignalsAlone();
        // Declared outside the block below so that it outlives the palette turn, which ends as
        // soon as the conversion is done.
        wpgconv::FileOutcome outcome;
        {
            vswpgapi::PaletteTurn turn;
            outcome = wpgconv::ConvertSource(vswpgapi::Filter(), picture->source(), picture->name, out, request.convert);
        }
        // Ok, Partial and Usage are answered by the file status alone. Failed leaves the switch,
        // and the converter's status in outcome.converted then says what kind of failure it was.
        switch (outcome.status) {
        case wpgconv::FileStatus::Ok: return vswpgapi::Answer(picture, VSWPG_OK);
        case wpgconv::FileStatus::Partial:
            return vswpgapi::Answer(picture, VSWPG_PARTIAL, outcome.subject + ": warning: " + outcome.message);
        case wpgconv::FileStatus::Usage:
            return vswpgapi::Answer(picture, VSWPG_USAGE, outcome.subject + ": " + outcome.message);
        case wpgconv::FileStatus::Failed: break;
        }
        return vswpgapi::Answer(picture, vswpgapi::FromStatus(outcome.converted), outcome.subject + ": " + outcome.message);
    } catch (const std::exception &error) {
        return vswpgapi::OutOfMemory(picture, error);
    }
}

// Converts to a PNG in memory and decodes it again. On success the caller gets malloc'd pixels to
// free with vswpg_free, and the stride in bytes.
vswpg_status vswpg_render_rgba(vswpg_picture *picture, const vswpg_options *options, uint8_t **pixels,
                               uint32_t *width, uint32_t *height, size_t *stride) {
    // As for output into memory, all four are cleared first, so a failure at any later step leaves
    // null and zeros.
    if (pixels != nullptr) *pixels = nullptr;
    if (width != nullptr) *width = 0;
    if (height != nullptr) *height = 0;
    if (stride != nullptr) *stride = 0;
    if (picture == nullptr) return VSWPG_USAGE;
    if (pixels == nullptr || width == nullptr || height == nullptr || stride == nullptr)
        return vswpgapi::Answer(picture, VSWPG_USAGE, "no place for the pixels given");
    try {
        vswpgapi::Request request;
        if (const vswpg_status status = vswpgapi::Prepare(picture, options, request); status != VSWPG_OK)
            return status;
        // Replaces whatever format the options gave, so neither a given format nor a missing one
        // matters here.
        request.convert.format = vswpgconv::Format::Png;
        // The PNG is only a way to the pixels here: stored, not compressed.
        request.convert.compression = 0;
        if (const vswpg_status status = vswpgapi::Unavailable(picture, picture->name, request.convert.format);
            status != VSWPG_OK)
            return status;
        // Holds the whole PNG until the function ends, beside the decoded pixels, so both are in
        // memory at once for a time.
        vswpgconv::StringSink png;
        const vswpgconv::ConvertResult result = vswpgapi::ConvertInto(picture, request, png);
        const vswpg_status status = vswpgapi::Converted(picture, result);
        // Converted has already set the picture's status and message, so they are passed on as
        // they are.
        if (!result.written()) return status;
        vswpgapi::RgbaPixels decoded;
        std::string error;
        // An empty error is DecodeRgba's sign that memory ran out; any other text is the PNG
        // library's. This answer replaces the one Converted set.
        if (!vswpgapi::DecodeRgba(png.text, decoded, error))
            return vswpgapi::Answer(picture, error.empty() ? VSWPG_OUT_OF_MEMORY : VSWPG_OUTPUT_FAILED,
                                    picture->name + ": " + (error.empty() ? "out of memory while converting the picture"
                                                                          : "cannot read back its PNG: " + error));
        *pixels = decoded.data;
        *width = decoded.width;
        *height = decoded.height;
        *stride = size_t{decoded.width} * 4;
        // Still the conversion's status, so VSWPG_PARTIAL can come with pixels. The stride was
        // multiplied as size_t: a width of 333 gives 1332 bytes a row, with no padding.
        return status;
    } catch (const std::exception &error) {
        return vswpgapi::OutOfMemory(picture, error);
    }
}

// Must stay the C library's free, as both buffers handed out come from it: MallocSink's by
// realloc, DecodeRgba's by malloc. Null does nothing.
void vswpg_free(void *data) { std::free(data); }

}  // extern "C"
