"""python3-dbusmock's stand-in for the desktop's notification daemon, recording what it is sent."""

import subprocess
import time

from gi.repository import Gio, GLib


class NotificationDaemon:
    NAME = "org.freedesktop.Notifications"
    PATH = "/org/freedesktop/Notifications"

    def start(self):
        self.process = subprocess.Popen(
            ["/usr/bin/python3", "-m", "dbusmock", "--session", "-t", "notification_daemon"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        )
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        deadline = time.monotonic() + 20
        while not self._owned():
            if time.monotonic() > deadline:
                raise RuntimeError("the mock notification daemon did not start")
            time.sleep(0.1)
        return self

    def _owned(self):
        return self.bus.call_sync(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
            GLib.Variant("(s)", (self.NAME,)), None, Gio.DBusCallFlags.NONE, 5000, None,
        ).unpack()[0]

    def shown(self):
        """(summary, body) of every notification shown so far, in order."""
        calls = self.bus.call_sync(
            self.NAME, self.PATH, "org.freedesktop.DBus.Mock", "GetMethodCalls", GLib.Variant("(s)", ("Notify",)),
            None, Gio.DBusCallFlags.NONE, 5000, None,
        ).unpack()[0]
        # Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout)
        return [(arguments[3], arguments[4]) for _, arguments in calls]

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)
