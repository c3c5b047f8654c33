#include "convert/svg/svg_element_bound.h"

#include <cstring>
#include <string>

#include "convert/model/limits.h"

namespace vswpgconv {

bool SvgElementBound::DoWrite(const void *data, size_t n) {
    const char *bytes = static_cast<const char *>(data);
    // An element starts with "<" and a letter; text and attribute values are escaped, so that no
    // other "<" is written. Comments, declarations and end tags are not elements.
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (afterOpen_ && n > 0 && letter(bytes[0])) ++elements_;
    for (const char *at = bytes, *end = bytes + n; at < end;) {
        const char *open = static_cast<const char *>(std::memchr(at, '<', static_cast<size_t>(end - at)));
        if (open == nullptr) break;
        if (open + 1 < end && letter(open[1])) ++elements_;
        at = open + 1;
    }
    afterOpen_ = n > 0 && bytes[n - 1] == '<';
    if (elements_ > max_) {
        Fail("the SVG would hold more than " + std::to_string(max_) +
                 " elements, more than common SVG renderers open (write PNG or PDF, or raise " +
                 LimitOf(LimitId::SvgElements).option + ")",
             Status::Bound);
        return false;
    }
    if (target_.Write(data, n)) return true;
    Fail(target_.error(), target_.status());
    return false;
}

bool SvgElementBound::DoFlush() {
    if (target_.Flush()) return true;
    Fail(target_.error(), target_.status());
    return false;
}

}  // namespace vswpgconv
