"""Pictures of the whole screen, on an X display or a headless Wayland compositor."""

import os
import pathlib
import shutil
import subprocess
import tempfile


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
