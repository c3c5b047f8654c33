// Convert: the read, then the writer of the chosen format.
#include "convert/convert.h"

#include <new>
#include <ostream>

#include "convert/cairo_writer.h"
#include "convert/picture.h"
#include "convert/svg_writer.h"
#include "host/trace_recorder.h"

namespace vswpgconv {

namespace {

int32_t FileTypeOf(vswpghost::FileSource &source) {
    BlockFile *file = source.Open();
    if (file == nullptr) return VW_TYPE_WPG_DATA;
    uint8_t head[4] = {};
    uint32_t got = 0;
    if (file->read(file, head, sizeof head, &got) != 0) got = 0;
    source.Release(file);
    return vswpghost::DetectFileType(head, got);
}

ConvertResult Fail(ConvertStatus status, std::string message, bool aboutOutput = false) {
    ConvertResult r;
    r.status = status;
    r.message = std::move(message);
    r.aboutOutput = aboutOutput;
    return r;
}

}  // namespace

const char *FormatName(Format format) {
    switch (format) {
    case Format::Svg: return "svg";
    case Format::Png: return "png";
    case Format::Pdf: return "pdf";
    }
    return "svg";
}

bool FormatAvailable(Format format) { return format == Format::Svg || vswpghost::CairoAvailable(); }

ConvertResult Convert(const VwRtns &rtns, vswpghost::FileSource &source, const ConvertOptions &options,
                      OutputSink &out) {
    try {
        if (!FormatAvailable(options.format))
            return Fail(ConvertStatus::Refused, std::string(options.format == Format::Png ? "PNG" : "PDF") +
                                                    " output is not available: this build has no Cairo (only SVG is)",
                        true);
        const int32_t type = options.fileType ? *options.fileType : FileTypeOf(source);
        vswpghost::Picture picture;
        const vswpghost::ReadResult read = vswpghost::ReadPicture(rtns, source, type, picture);
        if (read.status != vswpghost::ReadStatus::Ok) return Fail(ConvertStatus::Refused, read.error);
        if (read.cutShort && options.strict) return Fail(ConvertStatus::Refused, read.cut + " (refused with --strict)");

        vswpghost::RenderOptions render;
        render.scale = options.scale;
        render.page = options.page;
        const size_t pages = vswpghost::PageCount(picture);
        if (options.page > pages)
            return Fail(ConvertStatus::Refused, "page " + std::to_string(options.page) +
                                                    " does not exist (the picture has " + std::to_string(pages) +
                                                    (pages == 1 ? " page)" : " pages)"));
        std::string error;
        if (options.format == Format::Png && !vswpghost::PngFits(picture, render, error))
            return Fail(ConvertStatus::Bound, error);

        out.SetLimit(options.maxOutputBytes, "the output would exceed " + std::to_string(options.maxOutputBytes) +
                                                 " bytes (raise --max-output)");
        SinkStreamBuf buf(out);
        std::ostream stream(&buf);
        bool written = false;
        switch (options.format) {
        case Format::Svg: written = vswpghost::WriteSvg(picture, render, stream, error); break;
        case Format::Png: written = vswpghost::WritePng(picture, render, stream, error); break;
        case Format::Pdf: written = vswpghost::WritePdf(picture, render, stream, error); break;
        }
        stream.flush();
        if (!out.Flush() || !out.ok()) return Fail(ConvertStatus::OutputFailed, out.error(), true);
        if (!written) return Fail(ConvertStatus::Refused, error);
        ConvertResult result;
        result.outputBytes = out.written();
        if (read.cutShort) {
            result.status = ConvertStatus::Partial;
            result.message = read.cut;
        }
        return result;
    } catch (const std::bad_alloc &) {
        return Fail(ConvertStatus::Refused, "out of memory while converting the picture");
    }
}

}  // namespace vswpgconv
