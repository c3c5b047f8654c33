// What the opaque handles of include/vswpg/convert.h hold, and the helpers the files of api/ share.
// Nothing here is exported: the library's names are the vswpg_ functions of the header alone.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "host/file_source.h"
#include "input_file.h"
#include "vswpg/convert.h"

// Options as wpgconv's command line takes them: names without the dashes, values as text, so that
// the same parser checks them and says the same words.
struct vswpg_options {
    std::map<std::string, std::string> values;
    std::string error;
};

struct vswpg_picture {
    std::string name;  // in messages: the path as given, or the caller's name of the bytes
    std::unique_ptr<wpgconv::InputFile> file;  // a picture opened from a path
    std::vector<uint8_t> bytes;                // a picture opened from memory
    std::unique_ptr<vswpghost::MemorySource> memory;

    // Why the picture could not be opened: every call then answers this again.
    vswpg_status openStatus = VSWPG_OK;
    std::string openMessage;

    // The last call's outcome.
    vswpg_status status = VSWPG_OK;
    std::string message;

    // The facts, read once.
    bool factsRead = false;
    vswpg_status factsStatus = VSWPG_OK;
    std::string factsMessage;
    vswpg_facts facts{};
    std::string text, json;

    vswpghost::FileSource &source();
};

namespace vswpgapi {

// What the options say, as the converter takes them. False with wpgconv's words in error.
struct Request {
    vswpgconv::ConvertOptions convert;
    bool formatGiven = false;
    bool allPages = false;  // page "all"
};
bool ToRequest(const vswpg_options *options, Request &request, std::string &error);

// Sets the picture's last outcome and returns its status.
vswpg_status Answer(vswpg_picture *picture, vswpg_status status, std::string message = {});

// The API's status of a converter's.
vswpg_status FromStatus(vswpgconv::Status status);

// The filter's entry table, linked into this library.
const VwRtns &Filter();

}  // namespace vswpgapi
