"""The program's user interface as the accessibility tree (AT-SPI) shows it to assistive tools.

Everything here goes through what a person can see and do: find a control by its role and name,
press it, type into it, read its text.
"""

import time

import pyatspi


class NotFound(AssertionError):
    pass


def wait_until(predicate, timeout=20.0, what="condition"):
    """Polls `predicate` until it returns something true; the tree changes asynchronously."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            value = predicate()
        except Exception:  # a node that went away while being read
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            raise NotFound(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(0.1)


def _children(node):
    try:
        count = node.childCount
    except Exception:
        return
    for index in range(count):
        try:
            child = node.getChildAtIndex(index)
        except Exception:
            continue
        if child is not None:
            yield child


def _walk(node):
    yield node
    for child in _children(node):
        yield from _walk(child)


def is_showing(node):
    # GTK 4.8 marks only windows "showing"; its other widgets say "visible" while mapped.
    try:
        return node.getState().contains(pyatspi.STATE_VISIBLE)
    except Exception:
        return False


def text_of(node):
    text = node.queryText()
    # GTK 4.8 answers getText(0, -1) with nothing.
    return text.getText(0, text.characterCount)


class AccessibleUi:
    def __init__(self, application_name):
        self.application_name = application_name

    def applications(self, name_prefix=None):
        desktop = pyatspi.Registry.getDesktop(0)
        prefix = name_prefix or self.application_name
        return [app for app in _children(desktop) if (app.name or "").startswith(prefix)]

    def application(self, timeout=20.0):
        return wait_until(
            lambda: next(iter(a for a in self.applications() if a.name == self.application_name), None),
            timeout,
            f"application {self.application_name!r} on the accessibility bus",
        )

    def all(self, role, name=None, root=None, showing=True, contains=None):
        roots = [root] if root is not None else [self.application(timeout=5)]
        found = []
        for top in roots:
            for node in _walk(top):
                try:
                    if node.getRole() != role:
                        continue
                    if name is not None and node.name != name:
                        continue
                    if contains is not None and contains not in (node.name or ""):
                        continue
                except Exception:
                    continue
                if showing and not is_showing(node):
                    continue
                found.append(node)
        return found

    def find(self, role, name=None, root=None, timeout=20.0, contains=None):
        label = name if name is not None else contains
        return wait_until(
            lambda: next(iter(self.all(role, name, root, contains=contains)), None),
            timeout,
            f"{pyatspi.Role(role).value_nick if hasattr(pyatspi.Role(role), 'value_nick') else role} {label!r}",
        )

    def gone(self, role, name=None, root=None, timeout=20.0, contains=None):
        wait_until(lambda: not self.all(role, name, root, contains=contains), timeout, f"{name or contains!r} to go")

    def label_containing(self, fragment, timeout=20.0, root=None):
        return wait_until(
            lambda: next(
                iter(n for n in self.all(pyatspi.ROLE_LABEL, root=root) if fragment in text_of(n)), None
            ),
            timeout,
            f"a label with {fragment!r}",
        )

    def press(self, role, name, root=None, timeout=20.0):
        node = self.find(role, name, root, timeout)
        self.activate(node)
        return node

    @staticmethod
    def activate(node):
        actions = node.queryAction()
        if actions.nActions < 1:
            raise AssertionError(f"{node.name!r} has no action")
        actions.doAction(0)

    def button(self, name, root=None, timeout=20.0):
        return self.press(pyatspi.ROLE_PUSH_BUTTON, name, root, timeout)

    def type_into(self, name, value, root=None, timeout=20.0):
        entry = self.find(pyatspi.ROLE_TEXT, name, root, timeout)
        entry.queryEditableText().setTextContents(value)
        return entry

    def window(self, title, timeout=20.0):
        return wait_until(
            lambda: next(
                iter(
                    n
                    for n in _children(self.application(timeout=5))
                    if n.name == title and is_showing(n)
                ),
                None,
            ),
            timeout,
            f"window {title!r}",
        )

    def window_with(self, fragment, timeout=20.0):
        """The shown window (dialog) whose text holds `fragment`."""

        def holding():
            for window in _children(self.application(timeout=5)):
                if is_showing(window) and any(
                    fragment in text_of(label) for label in self.all(pyatspi.ROLE_LABEL, root=window)
                ):
                    return window
            return None

        return wait_until(holding, timeout, f"a window saying {fragment!r}")

    def outline(self, limit=200):
        """The showing nodes of the program's tree, one line each, indented by depth: what a
        person would have seen when a step failed."""
        lines = []

        def visit(node, depth):
            if len(lines) >= limit:
                return
            try:
                role = node.getRoleName()
                name = node.name or ""
                if node.getRole() == pyatspi.ROLE_LABEL:
                    name = name or text_of(node)
            except Exception:
                return
            if depth == 0 or is_showing(node):
                lines.append(f"{'  ' * depth}{role} {name[:80]!r}")
                for child in _children(node):
                    visit(child, depth + 1)

        try:
            visit(self.application(timeout=2), 0)
        except NotFound:
            lines.append(f"{self.application_name!r} is not on the accessibility bus")
        return lines

    @staticmethod
    def is_active(window):
        """Whether the window has the keyboard: GTK 4.8 says "active" only of plain windows, so a
        dialog counts as active when a widget in it has the focus."""
        if window.getState().contains(pyatspi.STATE_ACTIVE):
            return True
        if window.getRole() != pyatspi.ROLE_DIALOG:
            return False
        return any(node.getState().contains(pyatspi.STATE_FOCUSED) for node in _walk(window))

    def web_page(self, timeout=30.0, title=None):
        """The document the web engine publishes from its own process (not under the view's node)."""

        def document():
            for app in self.applications(self.application_name + ".Sandboxed.WebProcess"):
                for node in _walk(app):
                    try:
                        if node.getRole() == pyatspi.ROLE_DOCUMENT_WEB and (title is None or node.name == title):
                            return node
                    except Exception:
                        continue
            return None

        return wait_until(document, timeout, f"web page {title or ''!r}")
