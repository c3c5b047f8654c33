// Convert: the read, then the writer of the chosen format.
#include "convert/convert.h"

#include <algorithm>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "convert/interpreter.h"
#include "convert/output_bounds.h"
#include "convert/svg_writer.h"
#if VSWPG_HAVE_PNG_ENCODER
#include "convert/bitmap_picture_sink.h"
#endif
#if VSWPG_HAVE_CAIRO
#include "convert/cairo_writer.h"
#include "convert/pdf_bitmap.h"
#include "convert/pdf_writer.h"
#endif
#include "convert/picture.h"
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

#if VSWPG_HAVE_PNG_ENCODER
// An output sink over a stream: the PNG encoder writes the SVG's images through it.
class StreamSink : public OutputSink {
public:
    explicit StreamSink(std::ostream &out) : out_(out) {}

protected:
    bool DoWrite(const void *data, size_t n) override {
        out_.write(static_cast<const char *>(data), static_cast<std::streamsize>(n));
        if (out_) return true;
        Fail("cannot write the SVG output");
        return false;
    }

private:
    std::ostream &out_;
};

// The bitmaps of a vector picture in its SVG, compressed by the PNG encoder in the caller's thread
// (a picture may hold many small ones). Sides beyond what the encoder takes are stored.
vswpghost::EncodePng CompressedPng(PngBitmapOptions options) {
    options.threads = 1;
    return [options](std::ostream &out, uint32_t width, uint32_t height, const vswpghost::RowRgb &rowRgb) {
        if (width > 65535 || height > 65535) {
            vswpghost::WritePngRgb(out, width, height, rowRgb);
            return std::string();
        }
        StreamSink sink(out);
        PngBitmapOptions png = options;
        png.maxPixels = std::max<uint64_t>(png.maxPixels, uint64_t{width} * height);
        PngBitmap encoder(sink, png);
        BitmapInfo info;
        info.width = width;
        info.height = height;
        info.bitsPerPixel = 24;
        info.bytesPerLine = width * 3;
        std::vector<uint8_t> rgb(info.bytesPerLine);
        bool ok = encoder.Begin(info);
        for (uint32_t y = 0; ok && y < height; ++y) {
            std::fill(rgb.begin(), rgb.end(), 0);
            rowRgb(y, rgb.data());
            ok = encoder.Line(y, rgb.data());
        }
        ok = ok && encoder.End();
        if (ok) return std::string();
        return sink.error().empty() ? std::string("cannot encode a bitmap of the picture as PNG") : sink.error();
    };
}
#endif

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

bool FormatAvailable(Format format) {
#if VSWPG_HAVE_CAIRO
    (void)format;
    return true;
#else
    return format == Format::Svg;
#endif
}

ConvertResult Convert(const VwRtns &rtns, vswpghost::FileSource &source, const ConvertOptions &options,
                      OutputSink &out) {
#if defined(__cpp_exceptions)
    try {
#endif
        if (!FormatAvailable(options.format))
            return Fail(ConvertStatus::Refused, std::string(options.format == Format::Png ? "PNG" : "PDF") +
                                                    " output is not available: this build has no Cairo (only SVG is)",
                        true);
        const int32_t type = options.fileType ? *options.fileType : FileTypeOf(source);
        out.SetLimit(options.maxOutputBytes, "the output would be larger than " + std::to_string(options.maxOutputBytes) +
                                                 " bytes (raise --max-output)");
        // An SVG's bytes go through the count of its elements.
        std::optional<SvgElementBound> elements;
        OutputSink &sink = options.format == Format::Svg ? elements.emplace(out, options.maxSvgElements) : out;
        SinkStreamBuf buf(sink);
        std::ostream stream(&buf);
        vswpghost::RenderOptions render;
        render.scale = options.scale;
        render.page = options.page;
        render.maxPixels = options.maxPixels;
        render.inputBytes = source.Size().value_or(0);
        render.threads = options.threads;
        std::unique_ptr<vswpghost::PictureSink> writer;
#if VSWPG_HAVE_PNG_ENCODER
        // Bitmap pictures go to the bitmap writers, the PNG encoder's lines as they come.
        PngBitmapOptions png{options.compression, options.maxPixels};
        png.threads = options.threads;
#endif
        switch (options.format) {
        case Format::Svg:
#if VSWPG_HAVE_PNG_ENCODER
            writer = std::make_unique<BitmapPictureSink>(std::make_unique<SvgBitmap>(sink, png),
                                                         vswpghost::NewSvgSink(render, stream, CompressedPng(png)),
                                                         options.scale, options.page, sink);
#else
            // A build without the PNG encoder (the browser's) embeds bitmaps as stored PNG.
            writer = vswpghost::NewSvgSink(render, stream);
#endif
            break;
#if VSWPG_HAVE_CAIRO
        case Format::Png:
            writer = std::make_unique<BitmapPictureSink>(std::make_unique<PngBitmap>(out, png),
                                                         vswpghost::NewPngSink(render, out), options.scale,
                                                         options.page, out);
            break;
        case Format::Pdf:
            writer = std::make_unique<BitmapPictureSink>(std::make_unique<PdfBitmap>(out, png),
                                                         vswpghost::NewPdfWriter(render, out), options.scale,
                                                         options.page, out);
            break;
#else
        default: break;
#endif
        }
        PictureBounds bounds;
        bounds.scale = options.scale;
        bounds.page = options.page;
        bounds.everyPage = options.format == Format::Pdf && options.page == 0;
        bounds.resampled = options.format != Format::Pdf;
        bounds.maxPages = options.maxPages;
        bounds.maxBitmapPixels = options.maxBitmapPixels;
        BoundedPictureSink bounded(*writer, bounds);
        const vswpghost::InterpretResult read = vswpghost::Interpret(rtns, source, type, bounded, 0, options.progress);
        stream.flush();
        // A sink that failed its write speaks of the output; one that reached its bound, or whose
        // writer gave up, of what the input asks for.
        if (!sink.ok())
            return Fail(out.failedWriting() ? ConvertStatus::OutputFailed : ConvertStatus::Bound, sink.error(),
                        out.failedWriting());
        if (read.status != vswpghost::ReadStatus::Ok) {
            const bool bound = read.status == vswpghost::ReadStatus::TooLarge || read.status == vswpghost::ReadStatus::ReadLimit;
            return Fail(bound ? ConvertStatus::Bound : ConvertStatus::Refused, read.error);
        }
        if (!out.Flush())
            return Fail(out.failedWriting() ? ConvertStatus::OutputFailed : ConvertStatus::Bound, out.error(),
                        out.failedWriting());
        ConvertResult result;
        result.outputBytes = out.written();
        result.pages = read.pages;
        if (read.read.truncated) {
            result.message = vswpghost::TruncationWarning(read.read);
            if (options.strict) return Fail(ConvertStatus::Refused, result.message + " (--strict)");
            result.status = ConvertStatus::Partial;
        }
        return result;
#if defined(__cpp_exceptions)
    } catch (const std::bad_alloc &) {
        return Fail(ConvertStatus::Refused, "out of memory while converting the picture");
    }
#endif
}

}  // namespace vswpgconv
