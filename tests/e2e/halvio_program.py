"""The built program, started on the test's private desktop like a person starts it."""

import os
import subprocess


class HalvioProgram:
    def __init__(self, executable, log_path):
        self.executable = executable
        self.log_path = log_path
        self.process = None

    def start(self, *arguments):
        self.log = open(self.log_path, "ab")
        # In the case's own folder: whatever the program writes where it stands (a printer's file)
        # stays out of the checkout.
        self.process = subprocess.Popen([self.executable, *arguments], stdout=self.log, stderr=self.log,
                                        cwd=self.log_path.parent)
        return self

    def open_address(self, address, timeout=30):
        """A second launch, as the desktop makes for a link the user opens; it hands over and ends."""
        second = subprocess.run([self.executable, address], stdout=self.log, stderr=self.log, timeout=timeout)
        return second.returncode

    def launch_again(self, timeout=30):
        """A second start with nothing to open, as from the desktop's launcher."""
        return subprocess.run([self.executable], stdout=self.log, stderr=self.log, timeout=timeout).returncode

    def running(self):
        return self.process is not None and self.process.poll() is None

    def wait(self, timeout=30):
        return self.process.wait(timeout=timeout)

    def stop(self):
        if self.running():
            self.process.terminate()
            try:
                self.process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.process is not None:
            self.log.close()
        self.process = None


def start_unlocked_keyring():
    """An unlocked login keyring of the session's own, as a desktop login leaves it."""
    daemon = subprocess.run(
        ["gnome-keyring-daemon", "--unlock", "--components=secrets"],
        input=b"e2e", stdout=subprocess.PIPE, check=True,
    )
    for line in daemon.stdout.decode().splitlines():
        key, _, value = line.partition("=")
        if key:
            os.environ[key] = value
