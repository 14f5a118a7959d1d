#include "imageops/cpu_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using imageops::UseVectorIsa;
using imageops::VectorIsa;

// The suite runs the image operations under each PHOTERRA_VECTOR setting; those runs test the
// narrower paths only if the setting reaches the choice.
TEST(VectorPaths, NoneBeyondWhatTheEnvironmentAllows) {
    const char* value = std::getenv("PHOTERRA_VECTOR");
    const std::string setting = value ? value : "";
    if (setting == "plain") {
        EXPECT_FALSE(UseVectorIsa(VectorIsa::Ssse3));
    }
    if (setting == "plain" || setting == "ssse3") {
        EXPECT_FALSE(UseVectorIsa(VectorIsa::Avx2));
    }
    if (setting == "plain" || setting == "ssse3" || setting == "avx2") {
        EXPECT_FALSE(UseVectorIsa(VectorIsa::Avx512Bw));
        EXPECT_FALSE(UseVectorIsa(VectorIsa::Avx512Vbmi));
    }
    // A wider path implies the narrower ones, as every processor that has it has them.
    if (UseVectorIsa(VectorIsa::Avx2)) {
        EXPECT_TRUE(UseVectorIsa(VectorIsa::Ssse3));
    }
    if (UseVectorIsa(VectorIsa::Avx512Vbmi)) {
        EXPECT_TRUE(UseVectorIsa(VectorIsa::Avx512Bw));
    }
}

}  // namespace
