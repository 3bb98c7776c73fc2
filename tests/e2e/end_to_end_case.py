"""One scenario against the local service and the built program, on the test's private desktop.

The command line of each test file (see tests/e2e/CMakeLists.txt) runs under
tests/support/with-display.sh or with-wayland.sh, which give it a display, a D-Bus session and
throw-away home and XDG folders. The steps of a file run in the order of their names and share
one program and one service.
"""

import os
import pathlib
import shutil
import subprocess
import sys
import unittest
import urllib.parse

import pyatspi

from accessible_ui import AccessibleUi, text_of, wait_until
from demo_service import DemoService
from halvio_program import HalvioProgram, start_unlocked_keyring
from notification_daemon import NotificationDaemon
from screenshots import Screenshots
from web_page import WebPage

APP_ID = "com.halvio.Desktop"
DOMAIN = "halvio.localhost"


def setting(name):
    value = os.environ.get(name)
    if not value:
        raise unittest.SkipTest(f"{name} is not set (run through CTest)")
    return value


class EndToEndCase(unittest.TestCase):
    with_notification_daemon = False

    @classmethod
    def setUpClass(cls):
        # Every setting first: a missing one skips the case before anything is started that would
        # outlive it.
        for name in ("HALVIO_E2E_OUTPUT", "HALVIO_DEMO_CA", "HALVIO_DEMO_SERVICE", "HALVIO_DESKTOP_FILE",
                     "HALVIO_SERVICE_FILE", "HALVIO_PROGRAM"):
            setting(name)
        cls.output = pathlib.Path(setting("HALVIO_E2E_OUTPUT")) / cls.__name__
        shutil.rmtree(cls.output, ignore_errors=True)
        cls.output.mkdir(parents=True)
        cls.screenshots = Screenshots(cls.output / "screenshots")
        cls.ca_file = setting("HALVIO_DEMO_CA")
        start_unlocked_keyring()
        cls.notifications = NotificationDaemon().start() if cls.with_notification_daemon else None
        cls.service = DemoService(setting("HALVIO_DEMO_SERVICE"), cls.output / "service", cls.ca_file).start()
        cls.register_desktop_entry()
        cls.browser_opened = cls.record_browser_opens()
        cls.program = HalvioProgram(setting("HALVIO_PROGRAM"), cls.output / "halvio.log").start()
        cls.ui = AccessibleUi("halvio")
        cls.page = WebPage(APP_ID)

    @classmethod
    def tearDownClass(cls):
        cls.program.stop()
        cls.service.stop()
        if cls.notifications is not None:
            cls.notifications.stop()

    def run(self, result=None):
        # A failed step leaves a picture, the tree and the program's last words where CI shows them.
        outcome = result if result is not None else self.defaultTestResult()
        before = len(outcome.failures) + len(outcome.errors)
        super().run(outcome)
        if len(outcome.failures) + len(outcome.errors) > before:
            self._report_failure()
        return outcome

    def _report_failure(self):
        report = [f"--- {self.id()} failed; what was on screen:"]
        try:
            report.append(f"screenshot {self.screenshots.take('failed-' + self._testMethodName)}")
        except Exception as error:  # the display itself may be what failed
            report.append(f"no screenshot: {error}")
        if self.program.process is not None and not self.program.running():
            report.append(f"the program has ended, with status {self.program.process.returncode}")
        report += self.ui.outline()
        report.append(f"--- the last lines of {self.program.log_path}:")
        try:
            report += self.program.log_path.read_text(errors="replace").splitlines()[-40:]
        except OSError as error:
            report.append(str(error))
        print("\n".join(report), file=sys.stderr, flush=True)

    # What a person does.

    def sign_in_with_code(self, email):
        self.ui.type_into("Your email", email)
        self.ui.button("Continue")
        self.ui.label_containing("We emailed a code to " + email)
        self.screenshots.take("code-step")
        # The field sends the code once its six digits are in.
        self.ui.type_into("6-digit code", self.service.code_for(email))

    def wait_for_business(self, name):
        return self.page.text(name, timeout=40)

    @staticmethod
    def on_wayland():
        return bool(os.environ.get("WAYLAND_DISPLAY")) and not os.environ.get("DISPLAY")

    def menu(self, item):
        """Opens the window's primary menu and chooses `item`: from the keyboard (F10) where there is
        one, else with its button, as a pointer user does (the headless compositor has no keyboard)."""
        if self.on_wayland():
            # GTK 4.8 names the pressable inner button after the menu button's label and tooltip.
            def pressable():
                return [button for button in self.ui.all(pyatspi.ROLE_PUSH_BUTTON, contains="Main Menu")
                        if button.queryAction().nActions > 0]
            wait_until(pressable, 20, "the main menu button")
            self.ui.activate(pressable()[0])
        else:
            subprocess.run(["xdotool", "key", "--clearmodifiers", "F10"], check=True)
        self.ui.activate(self.ui.find(pyatspi.ROLE_MENU_ITEM, item))

    def question(self, title):
        """One of the program's questions, by the title it shows."""
        return self.ui.window_with(title)

    # What the service gives a person outside the program.

    def emailed_sign_in_link(self, email):
        """The private sign-in link the service hands out, as if it came by e-mail."""
        self.service.forget_code(email)
        self._post("/api/signup/code", {"email": email})
        reply = self._post("/api/signup/verify",
                           {"email": email, "code": self.service.code_for(email), "canSetup": "false"})
        self.assertTrue(reply.get("ok"), reply)
        return reply["link"]

    def new_business_link(self, email, business):
        """Sets up a business through the service's sign-up interface and returns its sign-in link."""
        self._post("/api/signup/code", {"email": email})
        reply = self._post("/api/signup/verify",
                           {"email": email, "code": self.service.code_for(email), "canSetup": "true"})
        form = {"setupToken": reply["setupToken"], "business": business, "owner": "Test Owner",
                "phone": "", "city": "Leeds", "timezone": "Europe/London"}
        return wait_until(lambda: self._post("/api/signup/create", form).get("link"), 30, "the set-up link")

    def _post(self, path, body):
        return self.service.post(path, body)

    @staticmethod
    def hand_off_address(link):
        return "halvio://signin?link=" + urllib.parse.quote(link, safe="")

    # The desktop around the program.

    @classmethod
    def register_desktop_entry(cls):
        """The program's entry handles halvio:// addresses, as after installing it."""
        entry = pathlib.Path(setting("HALVIO_DESKTOP_FILE"))
        applications = pathlib.Path(os.environ["XDG_DATA_HOME"]) / "applications"
        applications.mkdir(parents=True, exist_ok=True)
        shutil.copy(entry, applications / entry.name)
        # The entry is D-Bus activatable: the session bus starts the program by its service file.
        services = pathlib.Path(os.environ["XDG_DATA_HOME"]) / "dbus-1" / "services"
        services.mkdir(parents=True, exist_ok=True)
        service = pathlib.Path(setting("HALVIO_SERVICE_FILE"))
        shutil.copy(service, services / service.name)
        cls._default_handler("x-scheme-handler/halvio", entry.name)

    @classmethod
    def record_browser_opens(cls):
        """A stand-in browser for https addresses, writing each address it is given to a file."""
        opened = cls.output / "browser-opened"
        script = cls.output / "browser"
        script.write_text(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{opened}"\n')
        script.chmod(0o755)
        applications = pathlib.Path(os.environ["XDG_DATA_HOME"]) / "applications"
        applications.mkdir(parents=True, exist_ok=True)
        (applications / "e2e-browser.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=Browser\n"
            f"Exec={script} %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\n"
        )
        for scheme in ("https", "http"):
            cls._default_handler(f"x-scheme-handler/{scheme}", "e2e-browser.desktop")
        return opened

    @staticmethod
    def _default_handler(kind, entry_name):
        mimeapps = pathlib.Path(os.environ["XDG_CONFIG_HOME"]) / "mimeapps.list"
        lines = mimeapps.read_text().splitlines() if mimeapps.exists() else ["[Default Applications]"]
        lines = [line for line in lines if not line.startswith(kind + "=")] + [f"{kind}={entry_name}"]
        mimeapps.write_text("\n".join(lines) + "\n")

    @staticmethod
    def desktop_open(address):
        subprocess.run(["gio", "open", address], check=True, timeout=30)


__all__ = ["EndToEndCase", "text_of", "wait_until", "pyatspi", "DOMAIN"]
