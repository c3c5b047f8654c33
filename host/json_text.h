// JSON text for what our hosts write about files: `wpgconv info --json` and the batch report. Every
// string is valid JSON whatever bytes it holds, and a file name that is not UTF-8 (a name in another
// encoding) is still told apart and found again: its text shows U+FFFD for each byte that is not
// part of valid UTF-8, as JSON text must be Unicode, and a member of its own gives the name's bytes
// in hex, from which the name is exactly rebuilt. What is written here also reads back here (a
// batch reads its earlier report).
#pragma once

#include <string>
#include <string_view>

namespace vswpghost {

// text as a quoted JSON string. Quotes, backslashes and control bytes are escaped; valid UTF-8
// passes as it is; a byte that is not part of valid UTF-8 becomes U+FFFD.
std::string JsonString(std::string_view text);

// Whether text is valid UTF-8 throughout (no overlong forms, no surrogates, nothing above
// U+10FFFF).
bool IsUtf8(std::string_view text);

// A file name as members of a JSON object, without the braces: `"key":"name"`, and when the name
// is not UTF-8 also `,"hexKey":"6361 ..."` (two lowercase hex digits a byte, nothing between them).
// separator goes between a key and its value (":" or ": ", as the object is written).
std::string JsonName(std::string_view key, std::string_view hexKey, std::string_view name,
                     std::string_view separator = ":");

// The text of the JSON string that starts at json[at] (its opening quote), its escapes undone; at is
// left after its closing quote. False for what is not a JSON string (a lone surrogate among them:
// JsonString writes none).
bool ReadJsonString(std::string_view json, size_t &at, std::string &text);

// The name of members that JsonName wrote with separator ":", starting at json[at] (the key's
// opening quote): the bytes of the hex member when there is one, else the text. at is left after
// the last member read. False when json does not hold them there.
bool ReadJsonName(std::string_view json, size_t &at, std::string_view key, std::string_view hexKey,
                  std::string &name);

}  // namespace vswpghost
