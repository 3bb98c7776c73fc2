/*
 * Checks where a download is saved. destinationFor turns a suggested name into a plain file name,
 * asks a probe about one candidate after another and takes the first free one; Downloads adds a
 * fallback folder and remembers, by download number, the destinations it has given out. The probes
 * here are lambdas, so no test depends on what is on the disk. A destination stays reserved from
 * decide until finished or failed is called for its number, which keeps two running downloads
 * apart.
 */
#include "web/Downloads.h"

#include "web/DownloadDestination.h"

#include <gtest/gtest.h>
#include <set>

namespace {

using halvio::web::destinationFor;
using halvio::web::Downloads;
using halvio::web::Place;
using halvio::web::PlaceProbe;
using std::filesystem::path;

const path folder = "/home/ann/Downloads";
const path fallback = "/tmp";

// What is already in the folder.
PlaceProbe present(std::set<std::string> names) {
    // The set moves into the lambda, which outlives the call to present(). A name counts as taken
    // only directly in `folder`; the same name under `fallback` is free.
    return [names = std::move(names)](const path& candidate) {
        return candidate.parent_path() == folder && names.contains(candidate.filename().string())
                   ? Place::Taken
                   : Place::Free;
    };
}

std::string repeated(std::string_view text, std::size_t times) {
    std::string result;
    for (std::size_t i = 0; i < times; ++i)
        result += text;
    return result;
}

TEST(DownloadDestination, FindsTheFirstFreeNameInTheFolder) {
    // The plain name is tried first, then " 2", " 3" and so on before the last extension, and a
    // gap is used: with "report.pdf" and "report 3.pdf" there, the result is "report 2.pdf". Both
    // kinds of slash end a folder part, and when nothing, "." or ".." is left, the name becomes
    // "Halvio file". The explicit length 7 keeps std::string from ending at the NUL, which is then
    // dropped from the name.
    const struct {
        std::string suggested;
        std::set<std::string> present;
        std::string saved;
    } cases[] = {
        {"report.pdf", {}, "report.pdf"},
        {"report.pdf", {"report.pdf", "report 2.pdf"}, "report 3.pdf"},
        {"report.pdf", {"report.pdf", "report 3.pdf"}, "report 2.pdf"},
        {"notes", {"notes"}, "notes 2"},
        {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar 2.gz"},
        {"", {}, "Halvio file"},
        {"", {"Halvio file"}, "Halvio file 2"},
        {"../../x/a b.txt", {}, "a b.txt"},
        {"..\\..\\x\\a b.txt", {"a b.txt"}, "a b 2.txt"},
        {"/etc/passwd", {}, "passwd"},
        {".", {}, "Halvio file"},
        {"..", {"Halvio file"}, "Halvio file 2"},
        {"x/..", {}, "Halvio file"},
        {"quotes/", {}, "Halvio file"},
        {std::string("a\0b.txt", 7), {}, "ab.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(destinationFor(folder, c.suggested, present(c.present)), folder / c.saved) << c.suggested;
}

// A name longer than the file system takes (with the engine's ".wkdownload" while it writes) is cut
// at a character, keeping a short extension, and every numbered name fits too.
TEST(DownloadDestination, ANameTooLongForTheFileSystemIsCutToFit) {
    const std::string cjk = "\xe8\xa6\x8b\xe7\xa9\x8d"; // two characters of three bytes
    // The cases come to a limit of 244 bytes: 240 + 4 for ".pdf", or 238 + 2 + 4 once " 2" is
    // added. Bytes count, not characters: "x" and 79 characters of three bytes make 238, and an
    // 80th would make 241, so that name ends at 242 with its extension. An extension of 300 bytes
    // is cut like the rest of the name, and the number then goes at the end.
    const struct {
        const char* what;
        std::string suggested;
        std::set<std::string> present;
        std::string saved;
    } cases[] = {
        {"300 ASCII characters", repeated("a", 296) + ".pdf", {}, repeated("a", 240) + ".pdf"},
        {"numbered",
         repeated("a", 296) + ".pdf",
         {repeated("a", 240) + ".pdf"},
         repeated("a", 238) + " 2.pdf"},
        {"90 CJK characters", repeated(cjk, 45) + ".pdf", {}, repeated(cjk, 40) + ".pdf"},
        {"cut inside a character",
         "x" + repeated(cjk, 45) + ".pdf",
         {},
         "x" + repeated(cjk, 39) + "\xe8\xa6\x8b.pdf"},
        {"all extension", "." + repeated("x", 300), {}, "." + repeated("x", 243)},
        {"an extension too long to keep",
         "a." + repeated("x", 300),
         {"a." + repeated("x", 242)},
         "a." + repeated("x", 240) + " 2"},
        {"exactly the limit", repeated("b", 240) + ".txt", {}, repeated("b", 240) + ".txt"},
    };
    for (const auto& c : cases) {
        const auto saved = destinationFor(folder, c.suggested, present(c.present));
        ASSERT_TRUE(saved) << c.what;
        EXPECT_EQ(*saved, folder / c.saved) << c.what;
        EXPECT_LE(saved->filename().string().size(), halvio::web::maxDownloadNameBytes) << c.what;
    }
}

TEST(DownloadDestination, TheSearchEndsWhenTheFolderCannotBeUsedOrIsFull) {
    std::size_t asked = 0;
    const PlaceProbe unreadable = [&](const path&) {
        ++asked;
        return Place::Unusable;
    };
    EXPECT_EQ(destinationFor(folder, "report.pdf", unreadable), std::nullopt);
    EXPECT_EQ(asked, 1u) << "an error is not a taken name worth trying again";

    asked = 0;
    const PlaceProbe full = [&](const path&) {
        ++asked;
        return Place::Taken;
    };
    EXPECT_EQ(destinationFor(folder, "report.pdf", full), std::nullopt);
    // The unnumbered name counts as the first try, so the numbers run from 2 up to
    // maxDownloadNumber itself.
    EXPECT_EQ(asked, halvio::web::maxDownloadNumber);

    // Taken names first, then an error: still no destination.
    asked = 0;
    const PlaceProbe takenThenError = [&](const path&) {
        return ++asked < 3 ? Place::Taken : Place::Unusable;
    };
    EXPECT_EQ(destinationFor(folder, "report.pdf", takenThenError), std::nullopt);
}

TEST(Downloads, AnUnusableFolderFallsBackAndNeitherFolderUsableMeansNoDownload) {
    Downloads downloads;
    const PlaceProbe downloadsUnreadable = [](const path& candidate) {
        return candidate.parent_path() == folder ? Place::Unusable : Place::Free;
    };
    EXPECT_EQ(downloads.decide(1, folder, fallback, "a.txt", downloadsUnreadable), fallback / "a.txt");
    // The probe calls everything in `fallback` free; the number comes from download 1, which still
    // holds "a.txt" there.
    EXPECT_EQ(downloads.decide(2, folder, fallback, "a.txt", downloadsUnreadable), fallback / "a 2.txt");

    const PlaceProbe nowhere = [](const path&) { return Place::Unusable; };
    EXPECT_EQ(downloads.decide(3, folder, fallback, "a.txt", nowhere), std::nullopt);
    EXPECT_FALSE(downloads.running(3));
    EXPECT_EQ(downloads.finished(3), std::nullopt);
}

TEST(Downloads, RunningDownloadsNeverShareADestination) {
    Downloads downloads;
    const auto nothing = present({});
    EXPECT_EQ(downloads.decide(1, folder, fallback, "report.pdf", nothing), folder / "report.pdf");
    EXPECT_EQ(downloads.decide(2, folder, fallback, "report.pdf", nothing), folder / "report 2.pdf");
    // Reserved names and files on disk are skipped alike: downloads 1 and 2 hold the first two
    // names and a file has the third.
    EXPECT_EQ(downloads.decide(3, folder, fallback, "report.pdf", present({"report 3.pdf"})),
              folder / "report 4.pdf");

    EXPECT_EQ(downloads.finished(1), folder / "report.pdf");
    EXPECT_EQ(downloads.decide(4, folder, fallback, "report.pdf", nothing), folder / "report.pdf")
        << "an ended download's name is only taken if its file is there";
    downloads.failed(2);
    EXPECT_EQ(downloads.decide(5, folder, fallback, "report.pdf", nothing), folder / "report 2.pdf");
}

// A second decide for the same number must not see its own reservation as taken, or "a.txt" would
// turn into "a 2.txt".
TEST(Downloads, ADownloadAskedAgainDoesNotCollideWithItself) {
    Downloads downloads;
    EXPECT_EQ(downloads.decide(1, folder, fallback, "a.txt", present({})), folder / "a.txt");
    EXPECT_EQ(downloads.decide(1, folder, fallback, "a.txt", present({})), folder / "a.txt");
    EXPECT_EQ(downloads.size(), 1u);
}

TEST(Downloads, OnlyADownloadGivenADestinationIsOpenedAndOnlyOnce) {
    Downloads downloads;
    EXPECT_EQ(downloads.finished(7), std::nullopt);

    downloads.decide(7, folder, fallback, "a.txt", present({}));
    EXPECT_TRUE(downloads.running(7));
    EXPECT_EQ(downloads.finished(7), folder / "a.txt");
    // finished hands out the path and forgets it in one step, so a repeated report gets nothing.
    EXPECT_EQ(downloads.finished(7), std::nullopt);

    downloads.decide(8, folder, fallback, "b.txt", present({}));
    downloads.failed(8);
    EXPECT_FALSE(downloads.running(8));
    EXPECT_EQ(downloads.finished(8), std::nullopt);
    EXPECT_EQ(downloads.size(), 0u);
}

} // namespace
