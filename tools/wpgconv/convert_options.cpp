/*
 * Turns the text of the conversion options into fields of ConvertOptions, checking ranges on the
 * way. kConversionOptions gives the argument parser the accepted names, and ParseConvertOptions
 * then looks up in the parsed result those that were given. An absent option leaves its field as
 * the caller set it. The first bad value ends the parsing with a message, and fields set before it
 * keep their new values, so options should be used only after a true return.
 */
#include "convert_options.h"

#include "background_option.h"
#include "fit_options.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>

namespace wpgconv {

namespace {

// The whole text must be consumed, so "2x" fails, as do a leading space or plus sign, which
// from_chars does not skip. It does accept "inf" and "nan", hence the isfinite test.
bool ParseNumber(const std::string &text, double &value) {
    const char *first = text.data(), *last = first + text.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    return !text.empty() && ec == std::errc() && end == last && std::isfinite(value);
}

// With an unsigned target "-1" is an error instead of wrapping to a huge count, and a number
// beyond 64 bits is reported through ec.
bool ParseCount(const std::string &text, uint64_t &value) {
    const char *first = text.data(), *last = first + text.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    return !text.empty() && ec == std::errc() && end == last;
}

}  // namespace

const std::vector<OptionEntry> kConversionOptions = {
    {"--format", true},      {"--scale", true},      {"--dpi", true},       {"--page", true},
    {"--type", true},        {"--max-output", true}, {"--max-pixels", true}, {"--max-pages", true},
    {"--max-bitmap-pixels", true}, {"--max-elements", true}, {"--max-work", true}, {"--compression", true},
    {"--width", true},       {"--height", true},     {"--background", true}};

bool FormatFromName(std::string name, vswpgconv::Format &format) {
    // The cast matters because tolower is undefined for negative values other than EOF, which a
    // plain char above 127 can be.
    for (char &c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "svg") format = vswpgconv::Format::Svg;
    else if (name == "png") format = vswpgconv::Format::Png;
    else if (name == "pdf") format = vswpgconv::Format::Pdf;
    else return false;
    return true;
}

bool ParseConvertOptions(const ParsedArgs &parsed, vswpgconv::ConvertOptions &options, std::string &error) {
    // at() throws when the name is missing, so each call has to come after a has() test.
    const auto value = [&](const char *name) { return parsed.values.at(name); };
    if (parsed.has("--scale") && parsed.has("--dpi")) {
        error = "--scale and --dpi exclude each other";
        return false;
    }
    if (parsed.has("--scale")) {
        const std::string text = value("--scale");
        // The number is parsed straight into options.scale, so a value out of range is still
        // stored there when this returns false.
        if (!ParseNumber(text, options.scale) || !(options.scale > 0) || options.scale > 100) {
            error = "--scale needs a number above 0 and at most 100, not '" + text + "'";
            return false;
        }
    }
    if (parsed.has("--dpi")) {
        const std::string text = value("--dpi");
        uint64_t dpi = 0;
        if (!ParseCount(text, dpi) || dpi < 1 || dpi > 9600) {
            error = "--dpi needs a whole number from 1 to 9600, not '" + text + "'";
            return false;
        }
        // 96 dpi is scale 1, so 192 gives 2.0 and the upper bound 9600 gives 100, the same limit
        // as --scale. The whole number is kept beside the scale.
        options.scale = static_cast<double>(dpi) / 96.0;
        options.dpi = static_cast<uint32_t>(dpi);
    }
    if (!ParseFitBox(parsed, options.fit, error)) return false;
    if (parsed.has("--background") && !ParseBackdrop(parsed.values.at("--background"), options.background, error))
        return false;
    if (parsed.has("--page")) {
        const std::string text = value("--page");
        uint64_t page = 0;
        // The upper bound also keeps the cast below lossless where size_t has 32 bits.
        if (!ParseCount(text, page) || page < 1 || page > 1000000000) {
            error = "--page needs a page number from 1, not '" + text + "'";
            return false;
        }
        options.page = static_cast<size_t>(page);
    }
    if (parsed.has("--type")) {
        int32_t type = 0;
        if (!ParseFileType(value("--type"), type)) {
            error = "--type needs a 32-bit number, not '" + value("--type") + "'";
            return false;
        }
        options.fileType = type;
    }
    if (parsed.has("--compression")) {
        const std::string text = value("--compression");
        uint64_t level = 0;
        // Level 0 is valid and the type is unsigned, so only the upper end needs a test.
        if (!ParseCount(text, level) || level > 9) {
            error = "--compression needs a level from 0 to 9, not '" + text + "'";
            return false;
        }
        options.compression = static_cast<int>(level);
    }
    // Each name is paired with the address of its field, and ParseCount writes through it. The
    // fields must therefore all be uint64_t; one of another type would not compile in this list.
    for (const auto &[name, field] :
         {std::pair{"--max-output", &options.maxOutputBytes}, std::pair{"--max-pixels", &options.maxPixels},
          std::pair{"--max-pages", &options.maxPages}, std::pair{"--max-bitmap-pixels", &options.maxBitmapPixels},
          std::pair{"--max-elements", &options.maxSvgElements}, std::pair{"--max-work", &options.maxWork}}) {
        if (!parsed.has(name)) continue;
        const std::string text = value(name);
        // Zero is refused, so it cannot be given to mean "no limit".
        if (!ParseCount(text, *field) || *field == 0) {
            error = std::string(name) + " needs a whole number above 0, not '" + text + "'";
            return false;
        }
    }
    return true;
}

bool ParseSeconds(const std::string &name, const std::string &text, double &seconds, std::string &error) {
    if (!ParseNumber(text, seconds) || !(seconds > 0) || seconds > 1e6) {
        error = name + " needs seconds above 0 and at most 1000000, not '" + text + "'";
        return false;
    }
    return true;
}

}  // namespace wpgconv
