/*
 * Checks that documentName builds a file name from the suggested name, else the title, else a
 * fixed word, adds the extension of the MIME type, and keeps the result within the byte limit that
 * download destinations use.
 */
#include "web/DocumentName.h"

#include "web/DownloadDestination.h"

#include <gtest/gtest.h>

using halvio::web::documentName;

namespace {

TEST(DocumentName, TheServersNameElseTheTitleElseQuoteWithTheTypesExtension) {
    struct Case {
        const char* what;
        std::string suggested, mimeType, title, expected;
    };
    // Only the media type counts: "; charset=utf-8" plays no part in choosing the extension. An
    // extension already there is compared without regard to case, so "Q-1042.PDF" does not become
    // "Q-1042.PDF.pdf".
    const Case cases[] = {
        {"the server's name", "Q-1042.pdf", "application/pdf", "Quote for Castillo", "Q-1042.pdf"},
        {"its extension added", "Q-1042", "application/pdf", "", "Q-1042.pdf"},
        {"an extension in other case kept", "Q-1042.PDF", "application/pdf", "", "Q-1042.PDF"},
        {"the title", "", "application/pdf", "Quote for Castillo", "Quote for Castillo.pdf"},
        {"a page, by its title", "", "text/html; charset=utf-8", "Quote 7", "Quote 7.html"},
        {"nothing to go by", "", "application/pdf", "  \n ", "Quote.pdf"},
        {"a type with no known extension", "", "application/x-unknown", "", "Quote"},
        {"a path in the suggested name", "../../etc/passwd", "text/plain", "", "passwd.txt"},
        {"separators in the title", "", "application/pdf", "Quote 3/4\\b", "Quote 3-4-b.pdf"},
        {"a title with line breaks", "", "application/pdf", "Quote\nfor\tCastillo", "Quote for Castillo.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(documentName(c.suggested, c.mimeType, c.title), c.expected) << c.what;
}

TEST(DocumentName, ALongTitleIsCutToAFileNameKeepingTheExtension) {
    // The title alone is over the limit, so the cut has to leave room for the four bytes of
    // ".pdf".
    const std::string title(400, 'q');
    const auto name = documentName("", "application/pdf", title);
    EXPECT_LE(name.size(), halvio::web::maxDownloadNameBytes);
    EXPECT_TRUE(name.ends_with(".pdf")) << name;
}

} // namespace
