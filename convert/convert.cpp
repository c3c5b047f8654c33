// Convert: the read, then the writer of the chosen format.
#include "convert/convert.h"

#include <memory>
#include <new>
#include <ostream>
#include <string>

#include "convert/level2/level2.h"
#include "convert/level2/picture_level.h"
#include "convert/model/interpreter.h"
#include "convert/model/picture.h"
#include "convert/sink/picture_bounds.h"
#include "convert/svg/svg_element_bound.h"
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

namespace {

// A PNG's drawing estimated over a first reading of the picture, so that a picture above the
// bound is refused before any of it is drawn rather than after seconds of drawing: the reading
// is a small part of the drawing (see bench/README.md). The refusal, or empty when the picture
// may be drawn; what else the reading meets, the conversion itself meets and says.
std::string PngWorkRefusal(const VwRtns &rtns, vswpghost::FileSource &source, int32_t type, int level,
                           const RenderOptions &render, const PictureBounds &bounds) {
    const std::unique_ptr<PictureSink> check = Drawing()->newPngWorkCheck(render);
    BoundedPictureSink bounded(*check, bounds);
    if (level == 2)
        ReadLevel2(source, bounded);
    else
        Interpret(rtns, source, type, bounded);
    return check->error();
}

// The conversion of a picture of the level its header gives (PictureLevel).
ConvertResult ConvertLevel(const VwRtns &rtns, vswpghost::FileSource &source, const ConvertOptions &options,
                           OutputSink &out, int level) {
#if defined(__cpp_exceptions)
    try {
#endif
        if (!FormatAvailable(options.format)) return Fail(Status::Unavailable, FormatUnavailable(options.format));
        if (const std::string why = UnknownLevel(level); !why.empty()) return Fail(Status::Refused, why);
        const int32_t type = options.fileType ? *options.fileType : FileTypeOf(source);
        out.SetLimit(options.maxOutputBytes, "the output would be larger than " + std::to_string(options.maxOutputBytes) +
                                                 " bytes" + RaiseHint(LimitId::OutputBytes));
        double scale = options.scale;
        if (options.fit.any()) {
            const std::optional<Picture> header = PictureHeader(rtns, source, level, type);
            if (header) {
                const std::optional<double> fit = FitScale(*header, options.fit);
                if (!fit) return Fail(Status::NoPicture, "the picture has no size to fit into --width or --height");
                if (*fit > kMaxFitScale)
                    return Fail(Status::Bound, "the picture is too small for that --width or --height: it would be " +
                                                   std::to_string(static_cast<uint64_t>(*fit)) + " times its size, above " +
                                                   std::to_string(static_cast<int>(kMaxFitScale)));
                scale = *fit;
            }
        }
        // An SVG's bytes go through the count of its elements.
        std::optional<SvgElementBound> elements;
        OutputSink &sink = options.format == Format::Svg ? elements.emplace(out, options.maxSvgElements) : out;
        SinkStreamBuf buf(sink);
        std::ostream stream(&buf);
        RenderOptions render;
        render.scale = scale;
        render.page = options.page;
        render.maxPixels = options.maxPixels;
        render.inputBytes = source.Size().value_or(0);
        render.maxWork = options.maxWork;
        render.threads = options.threads;
        render.background = options.background;
        render.dpi = options.dpi;
        std::unique_ptr<PictureSink> writer;
#if VSWPG_HAVE_PNG_ENCODER
        // Bitmap pictures go to the bitmap writers, the PNG encoder's lines as they come.
        PngBitmapOptions png{options.compression, options.maxPixels};
        png.threads = options.threads;
        png.dpi = options.dpi;
#endif
        switch (options.format) {
        case Format::Svg:
#if VSWPG_HAVE_PNG_ENCODER
            writer = std::make_unique<BitmapPictureSink>(std::make_unique<SvgBitmap>(sink, png),
                                                         NewSvgSink(render, stream, CompressedPng(png)),
                                                         scale, options.page, sink);
#else
            // A build without the PNG encoder (the browser's) embeds bitmaps as stored PNG.
            writer = NewSvgSink(render, stream);
#endif
            break;
#if VSWPG_HAVE_PNG_ENCODER
        case Format::Png:
            writer = std::make_unique<BitmapPictureSink>(std::make_unique<PngBitmap>(out, png),
                                                         Drawing()->newPngSink(render, out), scale,
                                                         options.page, out);
            break;
        case Format::Pdf:
            writer = std::make_unique<BitmapPictureSink>(std::make_unique<PdfBitmap>(out, png),
                                                         NewPdfWriter(render, out), scale,
                                                         options.page, out);
            break;
#else
        default: break;
#endif
        }
        // The bounds every format keeps, before the writer: the level-2 reader and the interpreter
        // hand it the same pages and bitmaps.
        PictureBounds bounds;
        bounds.scale = options.scale;
        bounds.page = options.page;
        bounds.everyPage = options.format == Format::Pdf && options.page == 0;
        bounds.resampled = options.format != Format::Pdf;
        bounds.maxPages = options.maxPages;
        bounds.maxBitmapPixels = options.maxBitmapPixels;
        if (options.format == Format::Png)
            if (std::string refused = PngWorkRefusal(rtns, source, type, level, render, bounds); !refused.empty())
                return Fail(Status::Bound, std::move(refused));
        BoundedPictureSink bounded(*writer, bounds);
        // Level-2 pictures have a reader of their own; the filter reads the rest.
        InterpretResult read;
        bool truncated = false;
        std::string warning;
        if (level == 2) {
            Level2Options level2;
            level2.progress = options.progress;
            const Level2Result got = ReadLevel2(source, bounded, level2);
            read.status = got.status;
            read.error = got.error;
            read.pages = got.pages;
            truncated = got.truncated;
            warning = got.warning;
        } else {
            read = Interpret(rtns, source, type, bounded, 0, options.progress);
            truncated = read.read.truncated;
            if (truncated) warning = vswpghost::TruncationWarning(read.read);
        }
        stream.flush();
        // What the output sink says of itself comes first: a writer that stopped because its sink
        // failed reports the sink's failure, a write that failed as such and a bound as a bound.
        if (!sink.ok()) return Fail(sink.status(), sink.error());
        if (read.status != Status::Ok) return Fail(read.status, read.error);
        if (!sink.Flush()) return Fail(sink.status(), sink.error());
        ConvertResult result;
        result.outputBytes = out.written();
        result.pages = read.pages;
        if (truncated) {
            result.message = warning;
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

}  // namespace

ConvertResult Convert(const VwRtns &rtns, vswpghost::FileSource &source, const ConvertOptions &options,
                      OutputSink &out) {
    const int level = PictureLevel(source);
    ConvertResult result = ConvertLevel(rtns, source, options, out, level);
    result.level = level == 1 || level == 2 ? level : 0;
    return result;
}

}  // namespace vswpgconv
