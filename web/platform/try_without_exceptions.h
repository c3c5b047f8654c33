// TEMPORARY, for convert/convert.cpp only, until it guards its try block with __cpp_exceptions:
// the module is built without exceptions (Clang then refuses a try block), and a conversion's
// running out of memory reaches the page through the new-handler instead (wasm_main.cpp). Forced
// in before the file, after the headers it includes, so that only the file's own code sees a try
// block as a plain block and its handler as code that never runs.
#pragma once

#include <functional>
#include <new>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "convert/cairo_writer.h"
#include "convert/convert.h"
#include "convert/picture.h"
#include "convert/svg_writer.h"
#include "host/trace_recorder.h"

#define try if (true)
#define catch(exception) if (false)
