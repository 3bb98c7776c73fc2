/*
 * Checks the choice between the build tree's folder and the installed one, which depends on where
 * the running program lies. The paths are plain values handed to the function, and the test
 * creates none of them on disk.
 */
#include "web/BuiltOrInstalledFolder.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

const std::filesystem::path buildTree = "/work/halvio/build";
const std::filesystem::path builtHere = "/work/halvio/build/web-extension";
const std::filesystem::path installed = "/usr/lib/x86_64-linux-gnu/halvio/web-extension";

struct FolderCase {
    const char* name;
    std::filesystem::path program;
    std::filesystem::path folder;
};

void PrintTo(const FolderCase& c, std::ostream* out) {
    *out << c.name;
}

class FolderCases : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FolderCases, PicksTheBuildTreesOnlyForItsOwnPrograms) {
    EXPECT_EQ(halvio::web::builtOrInstalledFolder(GetParam().program, buildTree, builtHere, installed),
              GetParam().folder);
}

// Being in the tree goes by whole path components, not by leading characters: build2 and
// build-release both start with "build" but lie outside. Dots are resolved first, so
// build/../build-release is outside and other/../build is inside. The tree's own path, a relative
// path and an empty one all get the installed folder.
INSTANTIATE_TEST_SUITE_P(
    Programs, FolderCases,
    ::testing::Values(
        FolderCase{"programInTheTree", "/work/halvio/build/halvio", builtHere},
        FolderCase{"testDeeperInTheTree", "/work/halvio/build/tests/halvio_ui_OtherSitesTest", builtHere},
        FolderCase{"installedProgram", "/usr/bin/halvio", installed},
        FolderCase{"siblingTreeWithTheSameStart", "/work/halvio/build-release/halvio", installed},
        FolderCase{"siblingTreeWithALongerName", "/work/halvio/build2/halvio", installed},
        FolderCase{"outOfTheTreeThroughDots", "/work/halvio/build/../build-release/halvio", installed},
        FolderCase{"intoTheTreeThroughDots", "/work/halvio/other/../build/halvio", builtHere},
        FolderCase{"theTreeItself", "/work/halvio/build", installed},
        FolderCase{"relativeProgram", "build/halvio", installed}, FolderCase{"noProgram", "", installed}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
