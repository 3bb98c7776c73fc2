/*
 * Checks how a download gets its file name: first the naming function alone, then the tracker that
 * also remembers the names of running downloads. The disk is never touched; a predicate built from
 * a set of names stands in for it. In the tracker, decide reserves a destination under an id, and
 * finished or failed releases it again.
 */
#include "web/Downloads.h"

#include "web/DownloadDestination.h"

#include <gtest/gtest.h>
#include <set>

namespace {

using halvio::web::destinationFor;
using halvio::web::Downloads;
using std::filesystem::path;

const path folder = "/home/ann/Downloads";

// What is already in the folder.
Downloads::Exists present(std::set<std::string> names) {
    // The closure owns its set, so it outlives the argument it was built from. Comparing the
    // parent folder too means that a candidate built in another folder would count as free.
    return [names = std::move(names)](const path& candidate) {
        return candidate.parent_path() == folder && names.contains(candidate.filename().string());
    };
}

TEST(DownloadDestination, FindsTheFirstFreeNameInTheFolder) {
    // Numbering starts at 2, goes before the last extension and takes the first gap: with
    // "report.pdf" and "report 3.pdf" present, the result is "report 2.pdf". Directory parts are
    // dropped for both kinds of slash, and a name with nothing left becomes "Halvio file". The
    // embedded null needs the explicit length 7, or the string would end after "a".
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

TEST(Downloads, RunningDownloadsNeverShareADestination) {
    Downloads downloads;
    const auto nothing = present({});
    EXPECT_EQ(downloads.decide(1, folder, "report.pdf", nothing), folder / "report.pdf");
    EXPECT_EQ(downloads.decide(2, folder, "report.pdf", nothing), folder / "report 2.pdf");
    // Downloads 1 and 2 hold the plain name and number 2, the folder holds number 3, so 4 is the
    // first free one.
    EXPECT_EQ(downloads.decide(3, folder, "report.pdf", present({"report 3.pdf"})), folder / "report 4.pdf");

    EXPECT_EQ(downloads.finished(1), folder / "report.pdf");
    EXPECT_EQ(downloads.decide(4, folder, "report.pdf", nothing), folder / "report.pdf")
        << "an ended download's name is only taken if its file is there";
    downloads.failed(2);
    EXPECT_EQ(downloads.decide(5, folder, "report.pdf", nothing), folder / "report 2.pdf");
}

TEST(Downloads, ADownloadAskedAgainDoesNotCollideWithItself) {
    Downloads downloads;
    EXPECT_EQ(downloads.decide(1, folder, "a.txt", present({})), folder / "a.txt");
    // The same id asks again and gets its own name back instead of "a 2.txt", and still counts as
    // one entry.
    EXPECT_EQ(downloads.decide(1, folder, "a.txt", present({})), folder / "a.txt");
    EXPECT_EQ(downloads.size(), 1u);
}

TEST(Downloads, OnlyADownloadGivenADestinationIsOpenedAndOnlyOnce) {
    Downloads downloads;
    EXPECT_EQ(downloads.finished(7), std::nullopt);

    downloads.decide(7, folder, "a.txt", present({}));
    EXPECT_TRUE(downloads.running(7));
    EXPECT_EQ(downloads.finished(7), folder / "a.txt");
    // The first call handed out the path and forgot the id, so a repeated finish has nothing to
    // open.
    EXPECT_EQ(downloads.finished(7), std::nullopt);

    downloads.decide(8, folder, "b.txt", present({}));
    downloads.failed(8);
    EXPECT_FALSE(downloads.running(8));
    EXPECT_EQ(downloads.finished(8), std::nullopt);
    EXPECT_EQ(downloads.size(), 0u);
}

} // namespace
