"""Signing in by code, the business web app with its links and dialogs, a second launch handing
over another business's link, and signing out — on either display system."""

import os
import pathlib
import stat
import subprocess
import unittest
import urllib.parse

from accessible_ui import NotFound
from end_to_end_case import DOMAIN, EndToEndCase, pyatspi, text_of, wait_until


class SignInAndWebApp(EndToEndCase):
    def test_1_signs_in_with_an_emailed_code(self):
        window = self.ui.window("Halvio")
        self.ui.label_containing("Your business,")
        self.screenshots.take("sign-in")
        self.sign_in_with_code("owner@acme.example")
        self.wait_for_business("Acme Plumbing")
        # The page's frame of the service domain loads too.
        self.page.text("made-up businesses")
        self.screenshots.take("web-app")
        self.assertTrue(self.ui.is_active(window))

    def test_2_other_sites_open_in_the_browser_and_the_page_stays(self):
        self.page.link("Another site").press()
        opened = wait_until(lambda: self.browser_opened.exists() and self.browser_opened.read_text(), 20,
                            "the browser to be asked")
        self.assertEqual(opened.split(), ["https://example.com/"])
        self.page.link("Support").press()
        wait_until(lambda: len(self.browser_opened.read_text().split()) == 2, 20, "the support page handed off")
        self.assertEqual(self.browser_opened.read_text().split()[1], f"https://{DOMAIN}/support")
        self.wait_for_business("Acme Plumbing")

    def test_3_page_dialogs_are_answered_in_the_program(self):
        self.page.button("Confirm").press()
        dialog = self.ui.window_with("Delete this to-do?")
        self.screenshots.take("confirm-dialog")
        self.assertTrue(wait_until(lambda: self.ui.is_active(dialog), 10, "the dialog to take focus"))
        self.ui.button("OK", root=dialog)
        self.page.text("confirm: true")

        self.page.button("Prompt").press()
        dialog = self.ui.window_with("Name of the new customer?")
        self.ui.type_into(None, "Morgan", root=dialog)
        self.ui.button("OK", root=dialog)
        self.page.text("prompt: Morgan")

    def test_3a_the_programs_keys_work_from_the_page(self):
        if self.on_wayland():
            self.skipTest("the headless compositor has no keyboard")
        self.page.link("Today").press()
        self.wait_for_business("Acme Plumbing")
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+question"], check=True)
        shortcuts = self.ui.window("Keyboard Shortcuts")
        self.screenshots.take("keyboard-shortcuts")
        self.assertTrue(wait_until(lambda: self.ui.is_active(shortcuts), 10, "the shortcuts window to take focus"))
        subprocess.run(["xdotool", "key", "--clearmodifiers", "Escape"], check=True)
        wait_until(lambda: not self.ui.all(pyatspi.ROLE_FRAME, "Keyboard Shortcuts"), 10, "the shortcuts window to close")

        # The find bar: every button of it has a name a screen reader can say.
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+f"], check=True)
        self.ui.find(pyatspi.ROLE_ENTRY, "Find in page")
        self.assertEqual([button.name for button in self.ui.all(pyatspi.ROLE_PUSH_BUTTON)
                          if button.name.startswith("Gtk") or not button.name], [])
        subprocess.run(["xdotool", "key", "--clearmodifiers", "Escape"], check=True)

        handed_off = len(self.browser_opened.read_text().split())
        subprocess.run(["xdotool", "key", "--clearmodifiers", "F1"], check=True)
        wait_until(lambda: len(self.browser_opened.read_text().split()) == handed_off + 1, 20, "help in the browser")
        self.assertEqual(self.browser_opened.read_text().split()[-1], f"https://{DOMAIN}/support")

    def test_4_a_second_launch_hands_over_another_business_link(self):
        link = self.new_business_link("owner@bramble.example", "Bramble Bakery")
        type(self).bramble_link = link
        self.assertEqual(self.program.open_address(self.hand_off_address(link)), 0)
        question = self.question("Switch business?")
        self.ui.label_containing("The link you opened is for bramble-bakery", root=question)
        self.screenshots.take("switch-question")
        self.ui.button("Stay", root=question)
        wait_until(lambda: not question.getState().contains(pyatspi.STATE_VISIBLE), 10, "the question to close")
        self.wait_for_business("Acme Plumbing")

        # Through the desktop's handler for halvio:// addresses this time.
        self.desktop_open(self.hand_off_address(link))
        question = self.question("Switch business?")
        self.ui.button("Switch", root=question)
        self.wait_for_business("Bramble Bakery")
        self.screenshots.take("switched")
        self.assertTrue(wait_until(lambda: self.ui.is_active(self.ui.window("Halvio")), 10, "the window active"))

    def test_5_a_second_launch_without_an_address_shows_the_window(self):
        self.assertEqual(self.program.launch_again(), 0)
        self.assertTrue(wait_until(lambda: self.ui.is_active(self.ui.window("Halvio")), 10, "the window active"))
        self.assertEqual(len(self.ui.all(pyatspi.ROLE_FRAME, "Halvio")), 1)

    def test_5a_quit_and_started_again_it_opens_on_the_business(self):
        self.menu("Quit")
        self.assertEqual(self.program.wait(timeout=30), 0)
        self.program.stop()
        self.program.start()
        self.wait_for_business("Bramble Bakery")
        self.assertTrue(wait_until(lambda: self.ui.is_active(self.ui.window("Halvio")), 10, "the window active"))
        self.assertEqual(self.ui.all(pyatspi.ROLE_LABEL, contains="Your business,"), [])

    def test_6_signs_out_after_asking(self):
        self.menu("Sign Out…")
        question = self.question("Sign out of Halvio on this Mac?")
        self.screenshots.take("sign-out-question")
        self.ui.button("Sign Out", root=question)
        self.ui.label_containing("Your business,")
        self.page.gone(None, contains="Bramble Bakery")
        self.screenshots.take("signed-out")

        # Nothing the program or its engine keeps holds the key of the business it showed, and
        # no other user could have read it meanwhile.
        key = urllib.parse.parse_qs(urllib.parse.urlsplit(self.bramble_link).query)["key"][0].encode()
        folders = [pathlib.Path(os.environ[name]) / "halvio"
                   for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME")]
        for folder in folders:
            self.assertEqual(stat.S_IMODE(folder.stat().st_mode), 0o700, folder)

        def holding_key():
            return [str(path) for folder in folders for path in folder.rglob("*")
                    if path.is_file() and not path.is_symlink() and key in path.read_bytes()]
        try:
            wait_until(lambda: not holding_key(), 20, "no file to hold the key")
        except NotFound:
            self.fail(f"files that hold the key after signing out: {holding_key()}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
