"""Setting up a new business from the sign-in screen, then the morning summary and reminders it
schedules, delivered by the notification agent after the program has exited."""

import contextlib
import os
import pathlib
import sqlite3
import subprocess
import unittest

from gi.repository import Gio, GLib

from end_to_end_case import EndToEndCase, pyatspi, setting, wait_until

AGENT_NAME = "com.halvio.Desktop.Notifier"
# Where the faketime package puts its library.
FAKETIME_LIBRARY = str(next(iter(sorted(pathlib.Path("/usr/lib").glob("*/faketime/libfaketime.so.1"))), ""))


class NewBusinessAndNotifications(EndToEndCase):
    with_notification_daemon = True

    def test_1_sets_up_a_new_business(self):
        self.sign_in_with_code("new.owner@corner.example")
        self.ui.label_containing("There's no Halvio account for new.owner@corner.example")
        self.ui.type_into("Business name", "Corner Garage")
        self.ui.type_into("Your name", "Sam Corner")
        self.ui.type_into("Town (optional)", "Bristol")
        self.screenshots.take("set-up")
        self.ui.button("Set up my business")
        self.wait_for_business("Corner Garage")
        self.screenshots.take("new-business")
        self.assertIn("corner-garage", self.service.businesses_text())

    def test_2_schedules_notifications_as_the_user_comes_and_goes(self):
        # Reminders refresh when the window becomes active; the morning summary (and reminders
        # again) when the user turns to another program.
        other = subprocess.Popen(["xmessage", "-geometry", "+0+0", "another program"])
        try:
            wait_until(lambda: any(t.startswith("Good morning") for t in self.stored_titles()), 30,
                       "the morning summary in the store")
            # The demo feed's reminder a few minutes ahead.
            wait_until(lambda: "Call back Sam Corner" in self.stored_titles(), 30, "the reminder in the store")
            self.screenshots.take("another-program-in-front")
        finally:
            other.terminate()
        self.assertTrue(self.agent_pid(), "the program starts the notification agent")

    def test_3_quitting_leaves_the_agent_to_deliver(self):
        # Quit from the keyboard while a page dialog is open over the window: the program ends
        # cleanly, without calling into the window it has already closed.
        self.page.button("Confirm").press()
        dialog = self.ui.window_with("Delete this to-do?")
        self.assertTrue(wait_until(lambda: self.ui.is_active(dialog), 10, "the dialog to take focus"))
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+q"], check=True)
        self.assertEqual(self.program.wait(timeout=30), 0)
        complaints = [line for line in self.program.log_path.read_text(errors="replace").splitlines()
                      if "-CRITICAL" in line or "-WARNING" in line]
        self.assertEqual(complaints, [])
        # The computer's clock a day on: the agent, started again, finds every request due.
        os.kill(self.agent_pid(), 15)
        wait_until(lambda: not self.agent_pid(), 20, "the agent to end")
        # Its timers keep the real monotonic clock. The library alone, without the faketime command,
        # which leaves shared memory behind in /dev/shm when its child is ended.
        environment = dict(os.environ, LD_PRELOAD=FAKETIME_LIBRARY, FAKETIME="+1d", DONT_FAKE_MONOTONIC="1",
                           FAKETIME_DONT_FAKE_MONOTONIC="1")
        agent = subprocess.Popen([setting("HALVIO_NOTIFIER")], env=environment)
        try:
            wait_until(lambda: any(t.startswith("Good morning, Corner Garage") for t in self.titles_shown()), 30,
                       "the morning summary")
            wait_until(lambda: "Call back Sam Corner" in self.titles_shown(), 30, "the reminder")
            # Each request once: what was shown left the store.
            shown = self.titles_shown()
            self.assertEqual(shown.count("Call back Sam Corner"), 1, shown)
            self.assertNotIn("Call back Sam Corner", self.stored_titles())
        finally:
            agent.terminate()
            agent.wait(timeout=10)

    @staticmethod
    def stored_titles():
        store = pathlib.Path(os.environ["XDG_DATA_HOME"]) / "halvio" / "notifications.db"
        if not store.exists():
            return []
        with contextlib.closing(sqlite3.connect(f"file:{store}?mode=ro", uri=True, timeout=5)) as db:
            return [title for (title,) in db.execute("SELECT title FROM pending_requests")]

    def titles_shown(self):
        return [summary for summary, _ in self.notifications.shown()]

    def agent_pid(self):
        bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        try:
            return bus.call_sync(
                "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "GetConnectionUnixProcessID", GLib.Variant("(s)", (AGENT_NAME,)), None,
                Gio.DBusCallFlags.NONE, 5000, None,
            ).unpack()[0]
        except GLib.Error:
            return None


if __name__ == "__main__":
    unittest.main(verbosity=2)
