"""The local stand-in of the hosted service, started for one test on the port the program uses."""

import http.client
import json
import pathlib
import socket
import ssl
import subprocess
import time


class _LoopbackHttps(http.client.HTTPSConnection):
    """HTTPS to a *.localhost name, which GLib resolves to loopback and the C library does not."""

    def connect(self):
        raw = socket.create_connection(("127.0.0.1", self.port), self.timeout)
        self.sock = self._context.wrap_socket(raw, server_hostname=self.host)


def post_json(host, port, path, body, ca_file):
    connection = _LoopbackHttps(host, port, timeout=10, context=ssl.create_default_context(cafile=ca_file))
    try:
        connection.request("POST", path, json.dumps(body), {"content-type": "application/json"})
        reply = connection.getresponse()
        return json.loads(reply.read())
    finally:
        connection.close()


class DemoService:
    def __init__(self, executable, state_dir, ca_file, domain="halvio.localhost", port=443, setup_polls=2):
        self.executable = executable
        self.state_dir = pathlib.Path(state_dir)
        self.ca_file = ca_file
        self.domain = domain
        self.port = port
        self.setup_polls = setup_polls
        self.process = None
        self.log = None

    def start(self):
        self.state_dir.mkdir(parents=True, exist_ok=True)
        self.log = open(self.state_dir / "service.log", "ab")
        self.process = subprocess.Popen(
            [self.executable, "--port", str(self.port), "--state", str(self.state_dir),
             "--setup-polls", str(self.setup_polls)],
            stdout=subprocess.PIPE, stderr=self.log,
        )
        first = self.process.stdout.readline().decode()
        if not first.startswith("listening on"):
            self.process.wait(timeout=5)
            raise RuntimeError(f"the demo service did not start (port {self.port}): see {self.log.name}")
        # The rest of its output (codes it prints) goes on to the log.
        self._drain = subprocess.Popen(["cat"], stdin=self.process.stdout, stdout=self.log)
        return self

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
        if self.process is not None:
            self._drain.wait(timeout=10)
            self.process.stdout.close()
            self.log.close()
        self.process = None

    def code_for(self, email, timeout=10.0):
        """The code the service "emailed", as it writes it for tests."""
        path = self.state_dir / "codes" / email
        deadline = time.monotonic() + timeout
        while not path.exists():
            if time.monotonic() > deadline:
                raise AssertionError(f"no code was sent to {email}")
            time.sleep(0.1)
        return path.read_text().strip()

    def forget_code(self, email):
        path = self.state_dir / "codes" / email
        if path.exists():
            path.unlink()

    def faults(self, **switches):
        """Sets the service's fault switches (fault, delayMs, paths, expire)."""
        return post_json(self.domain, self.port, "/demo/faults", switches, self.ca_file)

    def post(self, path, body):
        return post_json(self.domain, self.port, path, body, self.ca_file)

    def businesses_text(self):
        path = self.state_dir / "businesses.json"
        return path.read_text() if path.exists() else ""

