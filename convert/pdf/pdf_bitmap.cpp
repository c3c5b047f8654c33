#include "convert/pdf/pdf_bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "convert/pdf/pdf_file.h"
#include "convert/pixels/number_text.h"
#include "convert/pixels/resample.h"

namespace vswpgconv {

namespace {


std::string ColourSpace(const PngHeader &h) {
    if (h.colourType == kPngGrey) return "/DeviceGray";
    if (h.colourType == kPngRgb) return "/DeviceRGB";
    static const char kHex[] = "0123456789ABCDEF";
    std::string s = "[/Indexed /DeviceRGB " + std::to_string(h.palette.size() - 1) + " <";
    for (const Rgb &c : h.palette) {
        for (uint8_t v : {c.r, c.g, c.b}) {
            s += kHex[v >> 4];
            s += kHex[v & 15];
        }
    }
    return s + ">]";
}

}  // namespace

bool PdfBitmap::Begin(const BitmapInfo &info) {
    const uint32_t w = Resampler::OutputSize(info.width, info.scale);
    const uint32_t h = Resampler::OutputSize(info.height, info.scale);
    if (w == 0 || h == 0) return Fail("the scale of a bitmap must be a positive number", Status::Unsupported);
    pageWidth_ = w * PointsPerPixel(options().dpi);
    pageHeight_ = h * PointsPerPixel(options().dpi);
    BitmapInfo rows = info;
    const uint64_t doubled = uint64_t{w} * h * 4;
    if (doubled <= std::min(kLargestDoubledImage, options().maxPixels)) {
        // The PNG's own pixels, each repeated twice across and down.
        RepeatPixels(2);
    } else {
        // The rows as they are; the page's size does the scaling.
        rows.scale = 1.0;
    }
    return PngBitmap::Begin(rows);
}

bool PdfBitmap::Deliver(const PngHeader &natural, Spool &imageData) {
    OutputSink &sink = out();
    const uint64_t base = sink.written();
    std::vector<uint64_t> offsets{0};
    auto object = [&](const std::string &body) {
        offsets.push_back(sink.written() - base);
        return sink.Put(std::to_string(offsets.size() - 1) + " 0 obj\n" + body);
    };
    // The page's sides as written, in hundredths of a point (two decimals, as every number).
    const int64_t w = std::llround(pageWidth_ * 100), h = std::llround(pageHeight_ * 100);
    auto text = [](int64_t hundredths) { return NumberText(static_cast<double>(hundredths) / 100); };
    const std::string W = text(w), H = text(h);
    // The image is pulled in from the right, the top and the bottom by a hundredth of a point:
    // poppler covers one pixel more where an image's edge falls on a pixel's edge, or a rounding
    // error past it, and then reduces the doubled rows out of step (each pixel the mean of two).
    const std::string content = "q\n" + text(w - 1) + " 0 0 " + text(h - 2) + " 0 0.01 cm\n/Im0 Do\nQ\n";
    // Missing rows: a soft mask of one column, a grey a row, that the viewer stretches over the
    // image (a mask may have other dimensions than its image): each row's alpha, sampled at the
    // same rows as the image, so its edges fall exactly on the image's rows.
    const std::vector<uint8_t> &alpha = rowAlpha();
    const std::string mask = alpha.empty() ? "" : " /SMask 6 0 R";
    const unsigned colours = natural.colourType == kPngRgb ? 3 : 1;
    const std::string bits = std::to_string(natural.bitDepth);
    bool ok = sink.Put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n") &&
              object("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n") &&
              object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n") &&
              object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + W + " " + H +
                     "] /Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>\nendobj\n") &&
              object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                     "endstream\nendobj\n") &&
              object("<< /Type /XObject /Subtype /Image /Width " + std::to_string(natural.width) + " /Height " +
                     std::to_string(natural.height) + " /ColorSpace " + ColourSpace(natural) +
                     " /BitsPerComponent " + bits + " /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors " +
                     std::to_string(colours) + " /BitsPerComponent " + bits + " /Columns " +
                     std::to_string(natural.width) + " >>" + mask + " /Length " + std::to_string(imageData.size()) +
                     " >>\nstream\n");
    ok = ok && imageData.ReadAll(size_t{1} << 20, [&sink](const uint8_t *bytes, size_t n) { return sink.Write(bytes, n); });
    if (!imageData.ok()) return Fail(imageData.error());
    ok = ok && sink.Put("\nendstream\nendobj\n");
    if (!alpha.empty()) {
        ok = ok && object("<< /Type /XObject /Subtype /Image /Width 1 /Height " + std::to_string(alpha.size()) +
                          " /ColorSpace /DeviceGray /BitsPerComponent 8 /Length " + std::to_string(alpha.size()) +
                          " >>\nstream\n") &&
             sink.Write(alpha.data(), alpha.size()) && sink.Put("\nendstream\nendobj\n");
    }
    return ok && sink.Put(PdfFileEnd(offsets, 1, sink.written() - base)) && sink.ok();
}

}  // namespace vswpgconv
