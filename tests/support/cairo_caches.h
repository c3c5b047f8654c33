// Included by a test program that draws: Cairo and fontconfig keep caches for the process, which
// go back when the tests are over, so that the leak checker sees only what the tests leaked.
#pragma once

#include <gtest/gtest.h>

#include "convert/pixels/glyph_outline.h"

namespace wpgtest {

class CairoCaches : public ::testing::Environment {
public:
    void TearDown() override { vswpgconv::ReleaseCairoCaches(); }
};

// One for the program: each test program is one file including this.
inline const auto *const kCairoCaches = ::testing::AddGlobalTestEnvironment(new CairoCaches);

}  // namespace wpgtest
