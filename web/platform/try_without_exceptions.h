// TEMPORARY, for convert/convert.cpp only, until it guards its try block with __cpp_exceptions:
// the module is built without exceptions (Clang then refuses a try block), and a conversion's
// running out of memory reaches the page through the new-handler instead (wasm_main.cpp). Forced
// in before the file: a try block becomes a plain block and its handler code that never runs. The
// standard headers come first, so that the two words keep their meaning there; the project's
// headers hold neither word.
#pragma once

#include <functional>
#include <new>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#define try if (true)
#define catch(exception) if (false)
