// JSON strings for the report: every path and reason is written as a valid JSON string, whatever
// bytes a file name holds.
#pragma once

#include <string>
#include <string_view>

namespace vswpgbatch {

// text as a quoted JSON string. Quotes, backslashes and control bytes are escaped; valid UTF-8
// passes as it is; a byte that is not part of valid UTF-8 (a file name in another encoding)
// becomes U+FFFD, since JSON text must be Unicode.
std::string JsonString(std::string_view text);

}  // namespace vswpgbatch
