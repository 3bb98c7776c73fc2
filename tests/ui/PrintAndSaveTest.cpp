// Printing a page and saving a viewer's document, on the real engine in a real window.

#include "support/Files.h"
#include "support/WebTesting.h"
#include "web/gtk/DocumentSaver.h"
#include "web/gtk/PagePrinter.h"

#include <filesystem>
#include <giomm/file.h>
#include <gtest/gtest.h>
#include <gtkmm/init.h>

using namespace halvio;
using namespace halvio::testing;
using halvio::web::gtk::DocumentSaver;
using halvio::web::gtk::PagePrinter;

namespace {

// A one-page PDF with no fonts or streams to speak of: enough for the engine to take it as one.
constexpr std::string_view smallPdf = "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                                      "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                                      "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\n"
                                      "trailer<</Root 1 0 R>>\n%%EOF\n";

// The title decides the file name offered later, "Quote 1042.html", and the same words are looked
// for in the printed PDF.
constexpr std::string_view quotePage =
    "<!doctype html><meta charset=utf-8><title>Quote 1042</title><h1>Quote 1042</h1><p>Boiler service</p>";

// Needs no server: show hands the bytes straight to a bare web view, and the tests then print or
// save what that view holds. The window, the view and the folder are made anew for each test.
class PrintAndSaveTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Set before gtk_init, so that GTK finds the name in place when it starts.
        g_set_prgname("halvio-ui-test");
        gtk_init();
        // There is no Gtk::Application here to do it, so gtkmm's type wrapping is set up by hand
        // before the first gtkmm widget is made.
        Gtk::init_gtkmm_internals();
    }

    void SetUp() override {
        // The process id keeps runs at the same time out of each other's folder.
        folder = std::filesystem::path(g_get_tmp_dir()) / ("print-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(800, 600);
        view = WEBKIT_WEB_VIEW(webkit_web_view_new());
        // The window takes over the new view, so the plain pointer is valid until TearDown resets
        // the window.
        gtk_window_set_child(window->gobj(), GTK_WIDGET(view));
        window->present();
    }
    void TearDown() override {
        window.reset();
        std::filesystem::remove_all(folder);
    }

    // Shows `bytes` of type `mimeType` and waits until the engine has it whole.
    void show(std::string_view bytes, const char* mimeType) {
        bool finished = false;
        // Connected before the load starts, so its end cannot be missed.
        const auto handler = g_signal_connect(
            view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                if (event == WEBKIT_LOAD_FINISHED)
                    *static_cast<bool*>(done) = true;
            }),
            &finished);
        GBytes* data = g_bytes_new(bytes.data(), bytes.size());
        // The address is merely the one the document goes by; its content comes from the bytes.
        webkit_web_view_load_bytes(view, data, mimeType, "UTF-8", "https://acme.halvio.localhost/quote");
        g_bytes_unref(data);
        ASSERT_TRUE(waitFor([&] { return finished; }));
        // The handler points at a local variable, so it has to go before this method returns; a
        // test may call show again on the same view.
        g_signal_handler_disconnect(view, handler);
        // A page's title arrives on its own.
        if (std::string_view(mimeType) == "text/html") {
            ASSERT_TRUE(waitFor([&] {
                const char* title = webkit_web_view_get_title(view);
                return title != nullptr && *title != '\0';
            }));
        }
    }

    // Three outcomes: true or false as the saver reported it, and empty if no answer came in time.
    // The tests compare with a filled optional, so silence fails both for success and for failure.
    std::optional<bool> saveTo(const std::filesystem::path& path) {
        std::optional<bool> written;
        DocumentSaver::save(view, Gio::File::create_for_path(path.string()), [&](bool ok) { written = ok; });
        waitFor([&] { return written.has_value(); });
        return written;
    }

    std::filesystem::path folder;
    std::unique_ptr<Gtk::Window> window;
    WebKitWebView* view = nullptr;
};

TEST_F(PrintAndSaveTest, APrintToAFileIsAPdfOfThePage) {
    ASSERT_NO_FATAL_FAILURE(show(quotePage, "text/html"));
    const auto output = folder / "printed.pdf";
    GtkPrintSettings* settings = gtk_print_settings_new();
    // GTK's own file printer goes by this name. Together with the format and the address below,
    // the settings answer what the print dialog would ask.
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    // The setting takes a URI and not a path. The string is ours to free, and the settings keep a
    // copy.
    gchar* uri = g_filename_to_uri(output.c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    std::optional<bool> printed;
    PagePrinter::withSettings(view, settings, [&](bool ok) { printed = ok; });
    // Let go before the print has finished, so withSettings must itself hold on to what it still
    // needs.
    g_object_unref(settings);
    ASSERT_TRUE(waitFor([&] { return printed.has_value(); }, std::chrono::seconds{30}));
    EXPECT_TRUE(*printed);
    ASSERT_TRUE(std::filesystem::exists(output));
    EXPECT_TRUE(readFile(output).starts_with("%PDF-"));
    // The page's text is in it, not an empty sheet.
    const std::string text = folder / "printed.txt";
    ASSERT_EQ(std::system(("pdftotext '" + output.string() + "' '" + text + "'").c_str()), 0);
    // pdftotext gives back the words drawn on the sheet, so a blank page, though a valid PDF,
    // would fail here.
    EXPECT_NE(readFile(text).find("Quote 1042"), std::string::npos) << readFile(text);
}

TEST_F(PrintAndSaveTest, ADocumentIsSavedAsItArrivedUnderItsOwnName) {
    struct Case {
        std::string_view bytes;
        const char* mimeType;
        const char* name;
    };
    // Both go through the same view in turn, so the second must not get the name or the bytes of
    // the first.
    for (const auto& [bytes, mimeType, name] :
         {Case{smallPdf, "application/pdf", "Quote.pdf"}, Case{quotePage, "text/html", "Quote 1042.html"}}) {
        SCOPED_TRACE(mimeType);
        ASSERT_NO_FATAL_FAILURE(show(bytes, mimeType));
        EXPECT_EQ(DocumentSaver::nameFor(view), name);
        const auto path = folder / name;
        EXPECT_EQ(saveTo(path), std::optional<bool>(true));
        // Byte for byte: quotePage leaves out the html and body tags, which the engine adds to its
        // own tree, so a file written from that tree would differ.
        EXPECT_EQ(readFile(path), bytes);
    }
    // The parent folder does not exist, so the file cannot be created, and the callback has to
    // come all the same, with false.
    EXPECT_EQ(saveTo(folder / "no-such-folder" / "x.pdf"), std::optional<bool>(false)) << "a failure said so";
}

TEST_F(PrintAndSaveTest, SavingAsksWhereStartingInTheFolderWithTheName) {
    ASSERT_NO_FATAL_FAILURE(show(quotePage, "text/html"));
    auto chooser = DocumentSaver::offer(view, *window, folder);
    EXPECT_TRUE(chooser->get_modal());
    EXPECT_EQ(chooser->get_transient_for(), window.get());
    // The chooser's dialog takes it up as it opens.
    ASSERT_TRUE(waitFor([&] { return bool(chooser->get_current_folder()); }));
    EXPECT_EQ(chooser->get_current_folder()->get_path(), folder.string());
    EXPECT_EQ(chooser->get_current_name(), "Quote 1042.html");
    const auto chosen = folder / "chosen.html";
    // As a person types another name and presses Save.
    chooser->set_current_name(chosen.filename().string());
    // Stands in for the Save button by sending the chooser's own signal with the accept answer.
    g_signal_emit_by_name(chooser->gobj(), "response", GTK_RESPONSE_ACCEPT);
    // The test drops its hold right after the answer, so the save has to finish without it.
    chooser.reset();
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(chosen); }));
    EXPECT_EQ(readFile(chosen), quotePage);
}

} // namespace
