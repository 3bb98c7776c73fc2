"""A short walk through the program on a desktop without a screen, with a picture of every screen
in light and in dark.

Run by scripts/run when there is no display, inside tests/support/with-display.sh (private X
display, D-Bus session and keyring). It drives the real user interface through the
accessibility tree, like the end-to-end tests whose helpers it shares.
"""

import os
import pathlib
import subprocess
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tests" / "e2e"))

from end_to_end_case import EndToEndCase, pyatspi, text_of, wait_until  # noqa: E402


class Tour(EndToEndCase):
    def test_1_sign_in_screen(self):
        self.ui.label_containing("Your business,")
        self.say("The sign-in screen", self.screenshots.take_light_and_dark("sign-in"))

    def test_2_sign_in_with_a_code(self):
        self.sign_in_with_code("owner@acme.example")
        self.wait_for_business("Acme Plumbing")
        self.say("The Acme Plumbing web app", self.screenshots.take_light_and_dark("web-app"))

    def test_3_settings(self):
        self.menu("Morning Summary & Reminders…")
        done = self.ui.find(pyatspi.ROLE_PUSH_BUTTON, "Done")
        self.say("Morning Summary & Reminders… in the main menu opened the settings", self.screenshots.take_light_and_dark("settings"))
        # On a desktop with the 12-hour clock, the time is picked on it.
        subprocess.run(["gsettings", "set", "org.gnome.desktop.interface", "clock-format", "12h"], check=True)
        self.ui.find(pyatspi.ROLE_COMBO_BOX, "AM or PM")
        self.say("The same with the desktop's 12-hour clock", [self.screenshots.take("settings-12-hour")])
        subprocess.run(["gsettings", "reset", "org.gnome.desktop.interface", "clock-format"], check=True)
        self.ui.activate(done)

    def test_4_a_link_to_another_site(self):
        self.page.link("Another site").press()
        opened = self.wait_for_browser()
        self.say(f"'Another site' went to the browser ({opened}); the web app stayed",
                 self.screenshots.take_light_and_dark("after-hand-off"))

    def test_5_talk_to_zephy(self):
        self.menu("Talk to Zephy")
        self.page.text("listening")
        self.say("Talk to Zephy in the main menu opened the page's Zephy panel", self.screenshots.take_light_and_dark("zephy"))

    def test_5a_find_and_zoom(self):
        self.keys("ctrl+f")
        self.ui.find(pyatspi.ROLE_ENTRY, "Find in page")
        subprocess.run(["xdotool", "type", "--delay", "50", "quote"], check=True)
        matches = self.ui.label_containing("1 of ")
        self.say(f"Ctrl+F found 'quote' in the page ({text_of(matches)})", self.screenshots.take_light_and_dark("find"))
        self.keys("Escape")
        self.keys("ctrl+plus")
        self.keys("ctrl+plus")
        # The level shows for a moment only: one picture.
        self.say("Ctrl+plus twice zoomed the page", [self.screenshots.take("zoom")])
        self.keys("ctrl+0")

    def test_5b_a_printed_quote(self):
        self.page.button("Show the quote").press()
        viewer = self.ui.window("Quote")
        wait_until(lambda: self.ui.is_active(viewer), 20, "the Quote window to take focus")
        self.say("'Show the quote' opened a Quote window", self.screenshots.take_light_and_dark("quote"))
        self.keys("ctrl+p")
        dialog = self.ui.window("Print")
        self.say("Ctrl+P in it asked how to print", [self.screenshots.take("print-dialog")])
        # This desktop's one printer prints to a PDF file: a click chooses it, as a person would.
        printer = self.ui.find(pyatspi.ROLE_LABEL, "Print to File", root=dialog)
        # GTK 4.8 tells where a widget is within its window, not on the screen.
        box = printer.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        subprocess.run(["xdotool", "search", "--name", "^Print$", "mousemove", "--window", "%1",
                        str(box.x + box.width // 2), str(box.y + box.height // 2), "click", "1"], check=True)
        # GTK 4.8 names a mnemonic button twice over ("Print Print").
        print_button = self.ui.find(pyatspi.ROLE_PUSH_BUTTON, None, root=dialog, contains="Print")
        wait_until(lambda: print_button.getState().contains(pyatspi.STATE_SENSITIVE), 10, "a printer chosen")
        self.ui.activate(print_button)
        # The file printer writes into the folder the program was started in.
        printed = self.output / "output.pdf"
        wait_until(lambda: printed.exists() and printed.stat().st_size > 0, 30, "the printed quote")
        wait_until(lambda: not dialog.getState().contains(pyatspi.STATE_VISIBLE), 10, "the dialog to close")
        page = self.screenshots.folder / f"{self.screenshots.count + 1:02d}-printed-quote"
        subprocess.run(["pdftoppm", "-png", "-r", "60", "-singlefile", str(printed), str(page)], check=True)
        self.screenshots.count += 1
        self.say("The quote as printed", [page.with_suffix(".png")])
        self.keys("Escape")
        wait_until(lambda: not self.ui.all(pyatspi.ROLE_FRAME, "Quote"), 10, "the Quote window to close")

    def test_6_quit(self):
        self.menu("Quit")
        self.program.wait(timeout=30)

    @staticmethod
    def keys(keys):
        subprocess.run(["xdotool", "key", "--clearmodifiers", keys], check=True)

    def wait_for_browser(self):
        return wait_until(lambda: self.browser_opened.exists() and self.browser_opened.read_text().strip(), 20,
                          "the browser to be asked")

    @staticmethod
    def say(what, pictures):
        print(f"  {what}: {', '.join(str(picture) for picture in pictures)}", flush=True)


if __name__ == "__main__":
    os.environ.setdefault("HALVIO_E2E_OUTPUT", sys.argv[1] if len(sys.argv) > 1 else "tour")
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(Tour)
    result = unittest.TextTestRunner(failfast=True, verbosity=0, stream=sys.stderr).run(suite)
    # A tour that skipped its steps showed nothing.
    sys.exit(0 if result.wasSuccessful() and not result.skipped else 1)
