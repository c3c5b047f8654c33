// The gdk-pixbuf loader of WPG pictures: every program that opens pictures through gdk-pixbuf (image
// viewers, gdk-pixbuf-thumbnailer, file managers' previews) opens WPG files with it, in process.
// gdk-pixbuf hands the file over in pieces; the converter reads a picture with seeks, so the pieces
// are gathered and the picture is converted once they are all there, to a PNG at the size the
// program asks for (a thumbnail is drawn at its size, not shrunk from a large drawing), which
// gdk-pixbuf's own PNG loader then decodes into the pixbuf handed back.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf-io.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <array>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "desktop/pixbuf/picture_png.h"
#include "vswpg/vswpg.h"

namespace {

// gdk-pixbuf reads each file anew: a file is at most what a WPG offset can reach.
constexpr size_t kMaxFileBytes = 0xFFFFFFFFu;

// The filter keeps one working palette for the process, which every colour map it reads
// overwrites. A viewer opens many pictures in one process; each is drawn from the palette the
// library started with, as it is by a wpgconv run of its own.
struct Palette {
    std::mutex lock;
    std::array<unsigned char, sizeof WpgInit> initial{};
    Palette() { std::memcpy(initial.data(), WpgInit, initial.size()); }
};

Palette &FilterPalette() {
    static Palette palette;  // made at the first load, before the filter has read a picture
    return palette;
}

struct Load {
    GdkPixbufModuleSizeFunc sizeFunc = nullptr;
    GdkPixbufModulePreparedFunc preparedFunc = nullptr;
    GdkPixbufModuleUpdatedFunc updatedFunc = nullptr;
    gpointer userData = nullptr;
    std::vector<uint8_t> bytes;
};

void SetError(GError **error, GdkPixbufError code, const std::string &message) {
    g_set_error_literal(error, GDK_PIXBUF_ERROR, code, message.c_str());
}

GdkPixbufError ErrorCode(vswpgconv::Status status) {
    switch (status) {
    case vswpgconv::Status::OutOfMemory: return GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY;
    case vswpgconv::Status::Unsupported: return GDK_PIXBUF_ERROR_UNKNOWN_TYPE;
    case vswpgconv::Status::Unavailable:
    case vswpgconv::Status::OutputFailed: return GDK_PIXBUF_ERROR_FAILED;
    default: return GDK_PIXBUF_ERROR_CORRUPT_IMAGE;
    }
}

// The pixbuf of a PNG, through the PNG loader of gdk-pixbuf itself.
GdkPixbuf *DecodePng(const std::string &png, GError **error) {
    GdkPixbufLoader *loader = gdk_pixbuf_loader_new_with_type("png", error);
    if (loader == nullptr) return nullptr;
    const bool written = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar *>(png.data()), png.size(), error);
    // Closed either way, so that the loader lets go of what it holds; its error only counts when
    // the write went through.
    const bool closed = gdk_pixbuf_loader_close(loader, written ? error : nullptr);
    GdkPixbuf *pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf != nullptr) g_object_ref(pixbuf);
    else if (written && closed) SetError(error, GDK_PIXBUF_ERROR_FAILED, "the PNG of the picture could not be decoded");
    g_object_unref(loader);
    return pixbuf;
}

gboolean Finish(Load &load, GError **error) {
    VwRtns rtns{};
    VwGetRtns(&rtns, VW_LEVEL_DO_SPECIAL);
    vswpgdesktop::PngPicture picture;
    {
        Palette &palette = FilterPalette();
        std::lock_guard<std::mutex> hold(palette.lock);
        std::memcpy(WpgInit, palette.initial.data(), palette.initial.size());
        vswpgdesktop::PixelBox box;
        if (const std::optional<vswpgdesktop::PixelBox> own = vswpgdesktop::NaturalSize(rtns, load.bytes)) {
            int width = static_cast<int>(own->width), height = static_cast<int>(own->height);
            if (load.sizeFunc != nullptr) load.sizeFunc(&width, &height, load.userData);
            // A side of 0 or less: the program wanted the size only (gdk_pixbuf_get_file_info).
            if (width <= 0 || height <= 0) return TRUE;
            box = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
        }
        picture = vswpgdesktop::PictureToPng(rtns, load.bytes, box);
        std::memcpy(WpgInit, palette.initial.data(), palette.initial.size());
    }
    if (picture.png.empty()) {
        SetError(error, ErrorCode(picture.status), picture.message);
        return FALSE;
    }
    GdkPixbuf *pixbuf = DecodePng(picture.png, error);
    if (pixbuf == nullptr) return FALSE;
    if (load.preparedFunc != nullptr) load.preparedFunc(pixbuf, nullptr, load.userData);
    if (load.updatedFunc != nullptr)
        load.updatedFunc(pixbuf, 0, 0, gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), load.userData);
    g_object_unref(pixbuf);
    return TRUE;
}

gpointer BeginLoad(GdkPixbufModuleSizeFunc sizeFunc, GdkPixbufModulePreparedFunc preparedFunc,
                   GdkPixbufModuleUpdatedFunc updatedFunc, gpointer userData, GError **error) {
    Load *load = new (std::nothrow) Load;
    if (load == nullptr) {
        SetError(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "out of memory while opening the picture");
        return nullptr;
    }
    load->sizeFunc = sizeFunc;
    load->preparedFunc = preparedFunc;
    load->updatedFunc = updatedFunc;
    load->userData = userData;
    return load;
}

gboolean LoadIncrement(gpointer context, const guchar *data, guint size, GError **error) {
    Load &load = *static_cast<Load *>(context);
    if (size > kMaxFileBytes - load.bytes.size()) {
        SetError(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "the file is larger than a WPG picture can be (4 GB)");
        return FALSE;
    }
    try {
        load.bytes.insert(load.bytes.end(), data, data + size);
    } catch (const std::bad_alloc &) {
        SetError(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "out of memory while reading the picture");
        return FALSE;
    }
    return TRUE;
}

gboolean StopLoad(gpointer context, GError **error) {
    Load *load = static_cast<Load *>(context);
    gboolean done = FALSE;
    try {
        done = Finish(*load, error);
    } catch (const std::bad_alloc &) {
        SetError(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "out of memory while converting the picture");
    }
    delete load;
    return done;
}

}  // namespace

// The two names gdk-pixbuf looks up in a loader module.
extern "C" {

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule *module) {
    module->begin_load = BeginLoad;
    module->stop_load = StopLoad;
    module->load_increment = LoadIncrement;
}

G_MODULE_EXPORT void fill_info(GdkPixbufFormat *info) {
    // Both levels of the format begin with FF 57 50 43; the rest of the header says which.
    static GdkPixbufModulePattern signature[] = {
        {const_cast<gchar *>("\xffWPC"), nullptr, 100},
        {nullptr, nullptr, 0},
    };
    static const gchar *mimeTypes[] = {"application/x-wpg", "image/x-wpg", nullptr};
    static const gchar *extensions[] = {"wpg", nullptr};
    info->name = const_cast<gchar *>("wpg");
    info->signature = signature;
    info->description = const_cast<gchar *>("WPG picture");
    info->mime_types = const_cast<gchar **>(mimeTypes);
    info->extensions = const_cast<gchar **>(extensions);
    // Drawn at any size asked for; not thread-safe, as the filter's palette is one for the process.
    info->flags = GDK_PIXBUF_FORMAT_SCALABLE;
    info->license = const_cast<gchar *>("Other");
}

}  // extern "C"
