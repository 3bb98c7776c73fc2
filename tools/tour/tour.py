"""A short walk through the program on a desktop without a screen, with a picture of every screen
in light and in dark.

Run by scripts/run when there is no display, inside tests/support/with-display.sh (private X
display, D-Bus session and keyring). It drives the real user interface through the
accessibility tree, like the end-to-end tests whose helpers it shares.
"""

import os
import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tests" / "e2e"))

from end_to_end_case import EndToEndCase, pyatspi, wait_until  # noqa: E402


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

    def test_6_quit(self):
        self.menu("Quit")
        self.program.wait(timeout=30)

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
