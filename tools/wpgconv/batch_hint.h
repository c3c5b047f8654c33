// The options only the batch form of convert takes (-r, -j, --report...), met in the one-file
// form: the user meant a batch and forgot -o, which a plain "unknown option" would not tell.
#pragma once

#include <string>
#include <vector>

namespace wpgconv {

// The first batch-only option in args (before any "--"), as written; empty when there is none.
std::string BatchOnlyOption(const std::vector<std::string> &args);

// What to say about it: that it belongs to the batch form, which needs -o DIR.
std::string BatchOnlyMessage(const std::string &option);

}  // namespace wpgconv
