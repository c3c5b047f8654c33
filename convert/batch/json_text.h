// JSON strings for the report: every path and reason is written as a valid JSON string, whatever
// bytes a file name holds, and read back as the same bytes.
#pragma once

#include <string>
#include <string_view>

namespace vswpgbatch {

// text as a quoted JSON string. Quotes, backslashes and control bytes are escaped; valid UTF-8
// passes as it is. JSON text must be Unicode, so a byte that is not part of valid UTF-8 (a file
// name in another encoding) becomes U+FFFD followed by the byte in hex, "\uFFFD(ff)", and a U+FFFD
// of the text itself "\uFFFD(efbfbd)": two names that differ stay different, and each can be told
// back byte for byte.
std::string JsonString(std::string_view text);

// The bytes of the JSON string that starts at json[at] (its opening quote), as JsonString wrote
// them; at is left after its closing quote. False for what is not such a string.
bool ReadJsonString(std::string_view json, size_t &at, std::string &text);

}  // namespace vswpgbatch
