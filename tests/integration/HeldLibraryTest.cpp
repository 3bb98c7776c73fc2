/*
 * Checks that a held library loads as the file it was when the holder was made, even after another
 * file took its name, and that a failed load returns null and explains itself. Each test works on
 * a private copy of a first build, which upgrade() replaces with a second; versionOf() tells which
 * one was loaded.
 */
#include "platform/linux/HeldLibrary.h"

#include "support/Files.h"

#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using Version = int (*)();

// A library without the function gives -1, which matches neither build.
int versionOf(void* library) {
    auto version = reinterpret_cast<Version>(dlsym(library, "held_library_version"));
    return version != nullptr ? version() : -1;
}

class HeldLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("halvio-held-library-" + std::to_string(getpid()));
        fs::create_directories(folder_);
        library_ = folder_ / "libmodule.so";
        fs::copy_file(HALVIO_HELD_LIBRARY_ONE, library_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // As a package manager upgrades a file: the new one written beside it, then renamed over it.
    void upgrade() {
        const auto next = folder_ / "libmodule.so.new";
        fs::copy_file(HALVIO_HELD_LIBRARY_TWO, next);
        // Renaming gives the name a new file and leaves the old one intact for whoever has it
        // open; copying over it would change the held file too.
        fs::rename(next, library_);
    }

    fs::path folder_;
    fs::path library_;
};

TEST_F(HeldLibraryTest, LoadsTheFileItHeldThoughAnUpgradeReplacedItSince) {
    const halvio::HeldLibrary held(library_);
    upgrade();
    std::string error;
    void* loaded = held.load(RTLD_NOW | RTLD_LOCAL, error);
    ASSERT_NE(loaded, nullptr) << error;
    EXPECT_EQ(versionOf(loaded), 1);

    // Both builds are loaded at once here, and dlsym on each handle finds that build's own
    // function.
    void* named = dlopen(library_.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(named, nullptr) << dlerror();
    EXPECT_EQ(versionOf(named), 2) << "what the name holds now";
    dlclose(named);
    dlclose(loaded);
}

TEST_F(HeldLibraryTest, AFileThatCannotBeLoadedSaysWhichAndWhy) {
    fs::remove(library_);
    // Holding a missing file is no error yet; load reports it.
    const halvio::HeldLibrary missing(library_);
    std::string error;
    EXPECT_EQ(missing.load(RTLD_NOW, error), nullptr);
    EXPECT_EQ(error, library_.string() + ": No such file or directory");

    const auto notLibrary = folder_ / "notes.txt";
    halvio::testing::writeFile(notLibrary, "not a library");
    const halvio::HeldLibrary text(notLibrary);
    EXPECT_EQ(text.load(RTLD_NOW, error), nullptr);
    // Only the start is fixed, as the reason after the path is the loader's own wording. `error`
    // still held the earlier message, so load must replace it.
    EXPECT_EQ(error.rfind(notLibrary.string() + ": ", 0), 0u) << error;
}

} // namespace
