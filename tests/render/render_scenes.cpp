// Draws a picture of tests/support/shape_scenes.h straight through one of the converter's writers,
// as wpgconv draws a WPG file: the PNG's banded sink, the SVG sink or the PDF writer, by the
// extension of OUT. For the render-level tests of what no level-1 file holds (shapes, bitmaps on a
// parallelogram).
//
// Usage: render_scenes NAME OUT.png|OUT.svg|OUT.pdf [SCALE]   (render_scenes --list names them)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "convert/pixels/glyph_outline.h"
#include "convert/raster/png_sink.h"
#include "convert/sink/output_sink.h"
#include "convert/pdf/pdf_writer.h"
#include "convert/svg/svg_writer.h"
#include "shape_scenes.h"

int main(int argc, char **argv) {
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const wpgtest::Scene &s : wpgtest::Scenes()) std::printf("%s\n", s.name);
        return 0;
    }
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: render_scenes NAME OUT.png|OUT.svg|OUT.pdf [SCALE] | --list\n");
        return 2;
    }
    const wpgtest::Scene *scene = wpgtest::FindScene(argv[1]);
    if (scene == nullptr) {
        std::fprintf(stderr, "render_scenes: no scene is named %s (--list names them)\n", argv[1]);
        return 2;
    }
    const std::string out = argv[2];
    vswpgconv::RenderOptions options;
    options.scale = argc == 4 ? std::strtod(argv[3], nullptr) : 1.0;
    vswpgconv::StringSink sink;
    std::ostringstream text;
    std::unique_ptr<vswpgconv::PictureSink> writer;
    const std::string extension = out.size() > 4 ? out.substr(out.size() - 4) : "";
    if (extension == ".png")
        writer = vswpgconv::NewPngSink(options, sink);
    else if (extension == ".pdf")
        writer = vswpgconv::NewPdfWriter(options, sink);
    else if (extension == ".svg")
        writer = vswpgconv::NewSvgSink(options, text);
    if (writer == nullptr) {
        std::fprintf(stderr, "render_scenes: cannot write %s in this build\n", out.c_str());
        return 2;
    }
    if (!wpgtest::DrawScene(*scene, *writer)) {
        std::fprintf(stderr, "render_scenes: %s: %s\n", scene->name, writer->error().c_str());
        return 1;
    }
    const std::string bytes = extension == ".svg" ? text.str() : sink.text;
    std::ofstream file(out, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        std::fprintf(stderr, "render_scenes: cannot write %s\n", out.c_str());
        return 1;
    }
    vswpgconv::ReleaseCairoCaches();
    return 0;
}
