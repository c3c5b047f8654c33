// The options object: wpgconv convert's options by name, checked when set by the command line's
// own parser (tools/wpgconv/convert_options.h), so that a value it refuses is refused here in the
// same words.
#include <charconv>
#include <cstring>
#include <exception>
#include <new>

#include "convert_options.h"
#include "handles.h"

namespace vswpgapi {

namespace {

// Options of the library alone, which the command line has no use for.
constexpr const char *kStrict = "strict";
constexpr const char *kThreads = "threads";
constexpr unsigned kMostThreads = 1024;

bool Known(const std::string &name) {
    if (name == kStrict || name == kThreads) return true;
    // The command line's table spells its names with dashes, so "--page" is matched by "page".
    // Entries that do not begin with two dashes cannot be set here.
    for (const wpgconv::OptionEntry &entry : wpgconv::kConversionOptions)
        if (std::strncmp(entry.name, "--", 2) == 0 && name == entry.name + 2) return true;
    return false;
}

}  // namespace

// Handles strict, threads and page "all" itself and passes the rest to wpgconv's parser with the
// dashes put back.
bool ToRequest(const vswpg_options *options, Request &request, std::string &error) {
    request = Request{};
    if (options == nullptr) return true;
    wpgconv::ParsedArgs parsed;
    for (const auto &[name, value] : options->values) {
        if (name == kStrict) {
            request.convert.strict = true;
        } else if (name == kThreads) {
            unsigned threads = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), threads);
            // from_chars stops at the first character that is no digit, so the end is checked too:
            // "4x" is refused, as are "", "-1" and "1025".
            if (value.empty() || ec != std::errc() || end != value.data() + value.size() || threads > kMostThreads) {
                error = "threads needs a whole number from 0 to " + std::to_string(kMostThreads) + ", not '" +
                        value + "'";
                return false;
            }
            request.convert.threads = threads;
        } else if (name == "page" && value == "all") {
            request.allPages = true;
        } else {
            parsed.values["--" + name] = value;
        }
    }
    // Read here as well as by the parser, because the conversions need to know whether a format
    // was given at all.
    if (parsed.has("--format")) {
        if (!wpgconv::FormatFromName(parsed.values["--format"], request.convert.format)) {
            error = "--format takes svg, png or pdf, not '" + parsed.values["--format"] + "'";
            return false;
        }
        request.formatGiven = true;
    }
    return wpgconv::ParseConvertOptions(parsed, request.convert, error);
}

}  // namespace vswpgapi

extern "C" {

// Gives null instead of throwing when memory runs out.
vswpg_options *vswpg_options_new(void) { return new (std::nothrow) vswpg_options; }

void vswpg_options_free(vswpg_options *options) { delete options; }

vswpg_status vswpg_options_set(vswpg_options *options, const char *name, const char *value) {
    if (options == nullptr) return VSWPG_USAGE;
    try {
        // The error always belongs to the latest call, so a success leaves it empty.
        options->error.clear();
        const std::string key = name != nullptr ? name : "";
        if (!vswpgapi::Known(key)) {
            options->error = "unknown option '" + key + "'";
            return VSWPG_USAGE;
        }
        // The change is made on a copy, so a refused value leaves the options as they were.
        vswpg_options changed = *options;
        // A null value takes the option out, back to its default.
        if (value == nullptr) {
            changed.values.erase(key);
        } else if (key == vswpgapi::kStrict) {
            const std::string flag = value;
            if (flag != "" && flag != "1" && flag != "0") {
                options->error = "strict takes 1 or 0, not '" + flag + "'";
                return VSWPG_USAGE;
            }
            // ToRequest only looks whether strict is present, so "0" must remove it; "" and "1"
            // are both stored as "".
            if (flag == "0") changed.values.erase(key);
            else changed.values[key] = "";
        } else {
            changed.values[key] = value;
        }
        // The whole changed set is parsed as a conversion would parse it. The request itself is
        // thrown away; only the verdict counts.
        vswpgapi::Request request;
        std::string error;
        if (!vswpgapi::ToRequest(&changed, request, error)) {
            options->error = error;
            return VSWPG_USAGE;
        }
        options->values = std::move(changed.values);
        return VSWPG_OK;
    } catch (const std::exception &) {
        // The values are moved in last, so the old ones still stand here.
        return VSWPG_OUT_OF_MEMORY;
    }
}

const char *vswpg_options_error(const vswpg_options *options) {
    return options != nullptr ? options->error.c_str() : "";
}

}  // extern "C"
