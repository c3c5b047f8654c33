// Convert: the read, then the writer of the chosen format.
#include "convert/convert.h"

#include <memory>
#include <new>
#include <ostream>
#include <string>

#include "convert/model/interpreter.h"
#include "convert/model/picture.h"
#include "convert/svg/svg_writer.h"
#include "convert/pixels/drawing.h"
#if VSWPG_HAVE_PNG_ENCODER
#include "convert/pdf/pdf_bitmap.h"
#include "convert/pdf/pdf_writer.h"
#include "convert/sink/bitmap_picture_sink.h"
#include "convert/svg/svg_bitmap.h"
#endif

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

ConvertResult Fail(Status status, std::string message) {
    ConvertResult r;
    r.status = status;
    r.message = std::move(message);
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

// PNG and PDF draw through Cairo (the PNG of a vector picture, the PDF's text): they are there when
// the drawing is.
bool FormatAvailable(Format format) { return format == Format::Svg || Drawing() != nullptr; }

std::string FormatUnavailable(Format format) {
    if (FormatAvailable(format)) return {};
    return std::string(format == Format::Png ? "PNG" : "PDF") + " output is not available: " + DrawingMissing() +
           " (only SVG is)";
}

ConvertResult Convert(const VwRtns &rtns, vswpghost::FileSource &source, const ConvertOptions &options,
                      OutputSink &out) {
#if defined(__cpp_exceptions)
    try {
#endif
        if (!FormatAvailable(options.format)) return Fail(Status::Unavailable, FormatUnavailable(options.format));
        const int32_t type = options.fileType ? *options.fileType : FileTypeOf(source);
        out.SetLimit(options.maxOutputBytes, "the output would be larger than " + std::to_string(options.maxOutputBytes) +
                                                 " bytes" + RaiseHint(LimitId::OutputBytes));
        SinkStreamBuf buf(out);
        std::ostream stream(&buf);
        RenderOptions render;
        render.scale = options.scale;
        render.page = options.page;
        render.maxPixels = options.maxPixels;
        render.inputBytes = source.Size().value_or(0);
        render.threads = options.threads;
        std::unique_ptr<PictureSink> writer;
#if VSWPG_HAVE_PNG_ENCODER
        // Bitmap pictures go to the bitmap writers, the PNG encoder's lines as they come.
        PngBitmapOptions png{options.compression, options.maxPixels};
        png.threads = options.threads;
#endif
        switch (options.format) {
        case Format::Svg:
#if VSWPG_HAVE_PNG_ENCODER
            writer = std::make_unique<BitmapPictureSink>(std::make_unique<SvgBitmap>(out, png),
                                                         NewSvgSink(render, stream, CompressedPng(png)),
                                                         options.scale, options.page, out);
#else
            // A build without the PNG encoder (the browser's) embeds bitmaps as stored PNG.
            writer = NewSvgSink(render, stream);
#endif
            break;
#if VSWPG_HAVE_PNG_ENCODER
        case Format::Png:
            writer = std::make_unique<BitmapPictureSink>(std::make_unique<PngBitmap>(out, png),
                                                         Drawing()->newPngSink(render, out), options.scale,
                                                         options.page, out);
            break;
        case Format::Pdf:
            writer = std::make_unique<BitmapPictureSink>(std::make_unique<PdfBitmap>(out, png),
                                                         NewPdfWriter(render, out), options.scale,
                                                         options.page, out);
            break;
#else
        default: break;
#endif
        }
        const InterpretResult read = Interpret(rtns, source, type, *writer, 0, options.progress);
        stream.flush();
        // What the output sink says of itself comes first: a writer that stopped because its sink
        // failed reports the sink's failure.
        if (!out.ok()) return Fail(out.status(), out.error());
        if (read.status != Status::Ok) return Fail(read.status, read.error);
        if (!out.Flush()) return Fail(out.status(), out.error());
        ConvertResult result;
        result.outputBytes = out.written();
        result.pages = read.pages;
        if (read.read.truncated) {
            result.message = vswpghost::TruncationWarning(read.read);
            if (options.strict) return Fail(Status::Truncated, result.message + " (--strict)");
            result.status = Status::Partial;
        }
        return result;
#if defined(__cpp_exceptions)
    } catch (const std::bad_alloc &) {
        return Fail(Status::OutOfMemory, "out of memory while converting the picture");
    }
#endif
}

}  // namespace vswpgconv
