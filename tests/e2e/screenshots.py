"""Pictures of the whole screen, on an X display or a headless Wayland compositor."""

import os
import pathlib
import shutil
import subprocess
import tempfile
import time


class Screenshots:
    def __init__(self, folder):
        self.folder = pathlib.Path(folder)
        self.folder.mkdir(parents=True, exist_ok=True)
        self.count = 0

    def take(self, name):
        self.count += 1
        target = self.folder / f"{self.count:02d}-{name}.png"
        if os.environ.get("WAYLAND_DISPLAY") and not os.environ.get("DISPLAY"):
            # weston-screenshooter (allowed by weston --debug) writes into its current folder.
            with tempfile.TemporaryDirectory() as scratch:
                subprocess.run(["weston-screenshooter"], cwd=scratch, check=True, timeout=20,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                shot = next(pathlib.Path(scratch).glob("*.png"))
                shutil.move(str(shot), target)
        else:
            subprocess.run(["import", "-window", "root", str(target)], check=True, timeout=20)
        return target

    def take_light_and_dark(self, name):
        """The screen as it is, once with the desktop's light preference and once with its dark one."""
        pictures = []
        for scheme in ("prefer-light", "prefer-dark"):
            subprocess.run(["gsettings", "set", "org.gnome.desktop.interface", "color-scheme", scheme],
                           check=True, timeout=20)
            # The program redraws on its next frames; a person would not look sooner either.
            time.sleep(0.7)
            pictures.append(self.take(f"{name}-{scheme.removeprefix('prefer-')}"))
        subprocess.run(["gsettings", "reset", "org.gnome.desktop.interface", "color-scheme"], check=True, timeout=20)
        return pictures
