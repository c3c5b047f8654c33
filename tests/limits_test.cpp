// The table of limits is the one place the bounds are stated: docs/conversion.md holds the same
// rows, word for word, so that what the documentation promises is what the code keeps.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "convert/model/limits.h"

namespace {

using vswpgconv::kLimits;
using vswpgconv::Limit;

std::string Row(const Limit &limit) {
    const std::string option = limit.option != nullptr ? std::string("`") + limit.option + "`" : "none";
    return std::string("| ") + limit.name + " | " + vswpgconv::LimitText(limit.id) + " | " + option + " | " +
           limit.reason + " |";
}

TEST(Limits, TheDocumentationStatesEveryLimitAsTheCodeKeepsIt) {
    std::ifstream in(std::string(VSWPG_SOURCE_DIR) + "/docs/conversion.md");
    ASSERT_TRUE(in) << "docs/conversion.md";
    std::stringstream doc;
    doc << in.rdbuf();
    for (const Limit &limit : kLimits) {
        SCOPED_TRACE(limit.name);
        EXPECT_NE(doc.str().find("\n  " + Row(limit) + "\n"), std::string::npos) << "expected the row\n" << Row(limit);
    }
}

}  // namespace
