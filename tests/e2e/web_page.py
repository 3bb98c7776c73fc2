"""The page inside the program's web view, as its web process publishes it for assistive tools.

WebKitGTK's web process keeps its own accessibility tree on the accessibility bus, which GTK 4.8
does not link under the web view's node, so it is read here through the AT-SPI D-Bus interfaces.
"""

import re

import pyatspi

from gi.repository import Gio, GLib

from accessible_ui import wait_until

ACCESSIBLE = "org.a11y.atspi.Accessible"


def accessibility_bus():
    session = Gio.bus_get_sync(Gio.BusType.SESSION)
    address = session.call_sync(
        "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None, GLib.VariantType("(s)"),
        Gio.DBusCallFlags.NONE, 5000, None,
    ).unpack()[0]
    return Gio.DBusConnection.new_for_address_sync(
        address,
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None,
    )


class PageNode:
    def __init__(self, bus, name, path):
        self.bus, self.bus_name, self.path = bus, name, path

    def _call(self, interface, method, arguments=None):
        return self.bus.call_sync(
            self.bus_name, self.path, interface, method, arguments, None, Gio.DBusCallFlags.NONE, 5000, None
        ).unpack()

    def _property(self, interface, name):
        return self._call("org.freedesktop.DBus.Properties", "Get", GLib.Variant("(ss)", (interface, name)))[0]

    @property
    def name(self):
        return self._property(ACCESSIBLE, "Name")

    @property
    def role(self):
        # The web process leaves role names empty; the numbers are AT-SPI's (pyatspi.ROLE_*).
        return self._call(ACCESSIBLE, "GetRole")[0]

    def children(self):
        return [PageNode(self.bus, name, path) for name, path in self._call(ACCESSIBLE, "GetChildren")[0]]

    def walk(self):
        yield self
        for child in self.children():
            yield from child.walk()

    def press(self):
        # Not waited for: a click that opens a page dialog keeps the web process from answering
        # until the dialog is closed.
        self.bus.call(self.bus_name, self.path, "org.a11y.atspi.Action", "DoAction", GLib.Variant("(i)", (0,)),
                      None, Gio.DBusCallFlags.NONE, 5000, None, None, None)

    def content(self):
        """The node's own text; empty for nodes without any."""
        try:
            return self.text()
        except GLib.Error:
            return ""

    def text(self):
        count = self._property("org.a11y.atspi.Text", "CharacterCount")
        return self._call("org.a11y.atspi.Text", "GetText", GLib.Variant("(ii)", (0, count)))[0]


class WebPage:
    """The web processes of one program (`app_id`), searched for nodes by role and name."""

    def __init__(self, app_id):
        self.app_id = app_id
        self.bus = accessibility_bus()

    def _roots(self):
        names = self.bus.call_sync(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames", None, None,
            Gio.DBusCallFlags.NONE, 5000, None,
        ).unpack()[0]
        for name in names:
            if not name.startswith(self.app_id + ".Sandboxed.WebProcess-"):
                continue
            yield from self._published(name, "/org/a11y/webkit/accessible")

    def _published(self, name, path):
        xml = self.bus.call_sync(
            name, path, "org.freedesktop.DBus.Introspectable", "Introspect", None, None,
            Gio.DBusCallFlags.NONE, 5000, None,
        ).unpack()[0]
        for child in re.findall(r'<node name="([^"]+)"', xml):
            yield PageNode(self.bus, name, f"{path}/{child}")

    def all(self, role, name=None, contains=None):
        found = []
        for root in self._roots():
            try:
                for node in root.walk():
                    if role is not None and node.role != role:
                        continue
                    label = node.name
                    if name is not None and label != name:
                        continue
                    if contains is not None and contains not in label and contains not in node.content():
                        continue
                    found.append(node)
            except GLib.Error:
                continue  # a page being replaced
        return found

    def find(self, role, name=None, contains=None, timeout=30.0):
        return wait_until(
            lambda: next(iter(self.all(role, name, contains)), None), timeout, f"page {role} {name or contains!r}"
        )

    def gone(self, role, name=None, contains=None, timeout=30.0):
        wait_until(lambda: not self.all(role, name, contains), timeout, f"page {role} {name or contains!r} to go")

    def text(self, fragment, timeout=30.0):
        """Any node whose name holds `fragment`: headings and paragraphs alike."""
        return self.find(None, contains=fragment, timeout=timeout)

    def link(self, name, timeout=30.0):
        return self.find(int(pyatspi.ROLE_LINK), name, timeout=timeout)

    def button(self, name, timeout=30.0):
        return self.find(int(pyatspi.ROLE_PUSH_BUTTON), name, timeout=timeout)

