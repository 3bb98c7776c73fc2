"""The everyday launch side by side: the program signed in (its keyring holds a sign-in, no address
given), a bare WebKitGTK window tuned as the program tunes itself, one with the engine's defaults,
and Chromium's app mode, all loading the same business page over HTTPS from loopback. Interleaved
round by round after a warm-up; for each it reports the time from spawning to the page's first
request, the first frame where the program can tell it, and the anonymous memory and PSS of every
process once the page has settled. Run it inside a private desktop, as root (it listens on 443):

    tests/support/with-display.sh /usr/bin/python3 bench/launch/launch_bench.py [--runs N]
"""

import argparse
import os
import pathlib
import shutil
import signal
import socket
import ssl
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from process_memory import activity_by_process, activity_of, descendants, figures_of  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = ROOT / "build"
HOST = "acme.halvio.localhost"
KEY = "abcdefghijklmnopqrstuvwx"
URL = f"https://{HOST}/?key={KEY}"

# About what the business web app sends first: a styled page with a script and a list.
PAGE = ("<!doctype html><html><head><meta charset=utf-8><title>Acme</title><style>"
        "body{font:15px system-ui;margin:0;background:#f2f4f9}header{background:#123;color:#fff;padding:12px}"
        "li{padding:8px;border-bottom:1px solid #ddd}</style></head><body><header>Acme Plumbing</header><ul>"
        + "".join(f"<li>Job {n}: follow up with customer {n}</li>" for n in range(200))
        + "</ul><script>document.title='Acme';window.ready=Date.now();</script></body></html>").encode()


class PageServer:
    """The business page on 127.0.0.1:443 and [::1]:443, noting when each run's first page request came."""

    def __init__(self, certificate, private_key, page=PAGE, files=None, refuse_every=0):
        """`files` maps further paths to (content type, body, extra headers); with `refuse_every`
        N, every Nth page request is refused as a key the service no longer takes (401)."""
        self.first_request = None
        self.requests = 0
        self.refused = 0
        self.file_requests = 0
        files = files or {}
        self.lock = threading.Lock()
        server = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                if self.path.startswith("/?key="):
                    now = time.monotonic()
                    with server.lock:
                        server.requests += 1
                        if server.first_request is None:
                            server.first_request = now
                        refuse = refuse_every > 0 and server.requests % refuse_every == 0
                        if refuse:
                            server.refused += 1
                    if refuse:
                        self.reply(401, "text/html; charset=utf-8", b"<title>Expired</title>")
                    else:
                        self.reply(200, "text/html; charset=utf-8", page)
                elif self.path in files:
                    with server.lock:
                        server.file_requests += 1
                    kind, body, headers = files[self.path]
                    self.reply(200, kind, body, headers)
                elif self.path.startswith("/api/"):
                    # Feeds with nothing in them; never 401, which would sign the program out.
                    self.reply(200, "application/json", b'{"items":[]}')
                else:
                    self.reply(404, "text/plain", b"not here")

            def reply(self, status, kind, body, headers=None):
                self.send_response(status)
                self.send_header("Content-Type", kind)
                for name, value in (headers or {}).items():
                    self.send_header(name, value)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *_):
                pass

        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(certificate, private_key)
        self.servers = []
        for family, address in (("v4", "127.0.0.1"), ("v6", "::1")):
            try:
                http = _Server6 if family == "v6" else ThreadingHTTPServer
                instance = http((address, 443), Handler)
            except OSError as error:
                if family == "v4":
                    raise SystemExit(f"cannot listen on {address}:443 ({error}); run as root")
                continue
            instance.socket = context.wrap_socket(instance.socket, server_side=True)
            threading.Thread(target=instance.serve_forever, daemon=True).start()
            self.servers.append(instance)

    def expect_new_run(self):
        with self.lock:
            self.first_request = None

    def close(self):
        for instance in self.servers:
            instance.shutdown()


class _Server6(ThreadingHTTPServer):
    address_family = socket.AF_INET6


def seed_keyring():
    """An unlocked login keyring of this session holding the sign-in, as the program saves it."""
    daemon = subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"], input=b"bench",
                            stdout=subprocess.PIPE, check=True)
    for line in daemon.stdout.decode().splitlines():
        name, _, value = line.partition("=")
        if name:
            os.environ[name] = value
    import gi

    gi.require_version("Secret", "1")
    from gi.repository import Secret

    schema = Secret.Schema.new("com.halvio.Desktop.SignIn", Secret.SchemaFlags.NONE,
                               {"service": Secret.SchemaAttributeType.STRING,
                                "account": Secret.SchemaAttributeType.STRING})
    if not Secret.password_store_sync(schema, {"service": "com.halvio.Desktop", "account": "signin-link"},
                                      Secret.COLLECTION_DEFAULT, "Halvio sign-in", URL, None):
        raise SystemExit("could not store the sign-in in the keyring")


class Program:
    def __init__(self, label, command, frame_word=None):
        self.label = label
        self.command = command
        self.frame_word = frame_word
        self.request_ms = []
        self.frame_ms = []
        self.anonymous_mib = []
        self.pss_mib = []
        self.idle_cpu_ms = []
        self.idle_wakeups = []
        # By process name, (CPU ms, wake-ups) of each round.
        self.idle_by_process = {}


def run_once(program, server, settle, folder, idle=0):
    """One start: returns (first request ms, first frame ms or None, figures by process, and for
    an idle period the CPU ms and wake-ups of all processes in it and by process name, else None)."""
    home = pathlib.Path(tempfile.mkdtemp(prefix="run-", dir=folder))
    environment = dict(os.environ)
    # Nothing the engine caches or stores carries over from the run before; the keyring and the
    # program's settings do, as from one day's start to the next.
    for name in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
        environment[name] = str(home / name.lower())
    environment["XDG_CONFIG_HOME"] = str(pathlib.Path(folder) / f"config-{program.label}")
    server.expect_new_run()
    command = [part.replace("{profile}", str(home / "profile")) for part in program.command]
    started = time.monotonic()
    child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=open(home / "stderr", "wb"),
                             env=environment, start_new_session=True, cwd=home)
    frame_at = None
    frames = []
    threading.Thread(target=_read_frame, args=(child, program.frame_word, frames.append), daemon=True).start()
    deadline = started + 60
    while server.first_request is None and time.monotonic() < deadline and child.poll() is None:
        time.sleep(0.002)
    request_at = server.first_request
    try:
        if request_at is None:
            raise RuntimeError(f"{program.label}: no page request (see {home / 'stderr'})")
        time.sleep(settle)
        frame_at = frames[0] if frames else None
        figures = figures_of(descendants(child.pid) + _agents())
        rest = None
        if idle > 0:
            before = activity_of(descendants(child.pid))
            time.sleep(idle)
            after = activity_of(descendants(child.pid))
            by_process = activity_by_process(before, after)
            rest = (sum(cpu for cpu, _ in by_process.values()), sum(woken for _, woken in by_process.values()),
                    by_process)
    finally:
        _end(child)
    shutil.rmtree(home, ignore_errors=True)
    frame_ms = (frame_at - started) * 1000 if frame_at is not None else None
    return (request_at - started) * 1000, frame_ms, figures, rest


def _read_frame(child, word, found):
    if word is None:
        return
    for line in child.stdout:
        parts = line.decode(errors="replace").split()
        if len(parts) == 2 and parts[0] == word:
            # The child's CLOCK_MONOTONIC in µs, the clock time.monotonic() reads.
            found(int(parts[1]) / 1e6)
            return


def _agents():
    """The notification agent the program may have started, which is the program's too."""
    found = []
    for entry in pathlib.Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                if (entry / "comm").read_text().strip() == "halvio-notifier":
                    found.append(int(entry.name))
            except OSError:
                pass
    return found


def _end(child):
    tree = descendants(child.pid) + _agents()
    for pid in tree:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    child.wait()
    # Engine helpers spawned on their own go with the rest.
    deadline = time.monotonic() + 5
    while any(pathlib.Path(f"/proc/{pid}").exists() for pid in tree) and time.monotonic() < deadline:
        time.sleep(0.02)


def spread(values):
    if not values:
        return "—"
    return f"{min(values):.2f} / {statistics.median(values):.2f} / {max(values):.2f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--settle", type=float, default=5.0, help="seconds from the request to the memory reading")
    parser.add_argument("--programs", default="program,tuned,default,chromium")
    parser.add_argument("--idle", type=float, default=0, metavar="SECONDS",
                        help="then measure CPU and wake-ups of all processes over this long at rest")
    parser.add_argument("--trace", metavar="FILE", help="run the first program under strace, its calls to FILE")
    parser.add_argument("--earlier", metavar="PROGRAM",
                        help="another build's halvio_bench_program, as the program 'earlier': before and "
                             "after a change in one run")
    options = parser.parse_args()
    if not os.environ.get("DISPLAY") and not os.environ.get("WAYLAND_DISPLAY"):
        raise SystemExit("needs a private desktop: tests/support/with-display.sh /usr/bin/python3 " + sys.argv[0])

    certificate = BUILD / "demo-ca" / "server.pem"
    known = {
        "program": Program("program", [str(BUILD / "bench" / "halvio_bench_program")], "loaded"),
        "tuned": Program("tuned", [str(BUILD / "bench" / "halvio_bench_minimal"), "--tuned",
                                   "--allow-certificate", str(certificate), URL], "frame"),
        "tuned+ours": Program("tuned+ours", [str(BUILD / "bench" / "halvio_bench_minimal"), "--tuned",
                                             "--allow-certificate", str(certificate),
                                             "--additions", str(BUILD / "web-extension"), URL], "frame"),
        "default": Program("default", [str(BUILD / "bench" / "halvio_bench_minimal"),
                                       "--allow-certificate", str(certificate), URL], "frame"),
        "chromium": Program("chromium", ["chromium", f"--app={URL}", "--user-data-dir={profile}", "--no-sandbox",
                                         "--no-first-run", "--no-default-browser-check", "--password-store=basic",
                                         "--ignore-certificate-errors"]),
    }
    if options.earlier:
        # Its own settings folder, so each build keeps what its run before kept.
        known["earlier"] = Program("earlier", [str(pathlib.Path(options.earlier).resolve())], "loaded")
    names = options.programs.split(",")
    if options.earlier and "earlier" not in names:
        names.insert(1, "earlier")
    programs = [known[name] for name in names]
    if options.trace:
        # Process starts, connections and file opens with their times: where a start waits.
        programs[0].command = ["strace", "-f", "-ttt", "-e", "trace=execve,connect,openat,clone3,wait4,poll,ppoll",
                               "-o", options.trace, *programs[0].command]
    if any(p.label == "chromium" for p in programs) and shutil.which("chromium") is None:
        raise SystemExit("Chromium is not installed: apt-get install chromium")
    seed_keyring()
    server = PageServer(str(certificate), str(BUILD / "demo-ca" / "server-key.pem"))
    folder = tempfile.mkdtemp(prefix="halvio-launch-bench-")
    print(f"{URL}: {len(PAGE)} bytes; {options.runs} rounds after {options.warmup} warm-up, "
          f"memory read {options.settle:.0f} s after the page's request\n")
    print(f"{'round':<8} {'program':<10} {'request ms':>10} {'frame ms':>9} {'anon MiB':>9} {'PSS MiB':>8}   "
          "anonymous MiB by process")
    try:
        for round_number in range(1 - options.warmup, options.runs + 1):
            counted = round_number >= 1
            for program in programs:
                request, frame, figures, rest = run_once(program, server, options.settle, folder, options.idle)
                anonymous = sum(f.anonymous_kib for f in figures) / 1024
                pss = sum(f.pss_kib for f in figures) / 1024
                by_process = ", ".join(f"{f.name} {f.anonymous_kib / 1024:.1f}" for f in figures)
                frame_text = f"{frame:9.0f}" if frame is not None else f"{'—':>9}"
                rest_text = (f"   idle: {rest[0]:.1f} ms CPU, {rest[1]} wake-ups ("
                             + ", ".join(f"{name} {cpu:.1f}/{woken}" for name, (cpu, woken) in sorted(rest[2].items()))
                             + ")") if rest else ""
                print(f"{round_number if counted else 'warm-up':<8} {program.label:<10} {request:10.0f} "
                      f"{frame_text} {anonymous:9.1f} {pss:8.1f}   {by_process}{rest_text}", flush=True)
                if counted:
                    program.request_ms.append(request)
                    if frame is not None:
                        program.frame_ms.append(frame)
                    program.anonymous_mib.append(anonymous)
                    program.pss_mib.append(pss)
                    if rest:
                        program.idle_cpu_ms.append(rest[0])
                        program.idle_wakeups.append(rest[1])
                        for name, figures in rest[2].items():
                            program.idle_by_process.setdefault(name, []).append(figures)
    finally:
        server.close()
        shutil.rmtree(folder, ignore_errors=True)

    print(f"\n{'program':<10} {'median request ms':>17} {'median frame ms':>15} {'median anon MiB':>15} "
          f"{'median PSS MiB':>14}")
    for p in programs:
        frame = f"{statistics.median(p.frame_ms):15.0f}" if p.frame_ms else f"{'—':>15}"
        idle = (f"   idle: {statistics.median(p.idle_cpu_ms):.1f} ms CPU, {statistics.median(p.idle_wakeups):.0f} wake-ups"
                if p.idle_wakeups else "")
        print(f"{p.label:<10} {statistics.median(p.request_ms):17.0f} {frame} "
              f"{statistics.median(p.anonymous_mib):15.1f} {statistics.median(p.pss_mib):14.1f}{idle}")
    if any(p.idle_by_process for p in programs):
        print("\nat rest by process, medians: CPU ms / wake-ups")
        for p in programs:
            print(f"  {p.label:<10} " + ", ".join(
                f"{name} {statistics.median(c for c, _ in rounds):.1f} / {statistics.median(w for _, w in rounds):.0f}"
                for name, rounds in sorted(p.idle_by_process.items())))
    first = programs[0]
    print(f"\npaired by round, {first.label} / other: min / median / max")
    for other in programs[1:]:
        rows = [("request", first.request_ms, other.request_ms), ("anon", first.anonymous_mib, other.anonymous_mib)]
        if len(first.frame_ms) == len(other.frame_ms) == options.runs:
            rows.insert(1, ("frame", first.frame_ms, other.frame_ms))
        if first.idle_wakeups and other.idle_wakeups and min(other.idle_wakeups) > 0:
            rows.append(("idle wake-ups", first.idle_wakeups, other.idle_wakeups))
            if min(other.idle_cpu_ms) > 0:
                rows.append(("idle CPU", first.idle_cpu_ms, other.idle_cpu_ms))
        text = "; ".join(f"{name} {spread([a / b for a, b in zip(mine, theirs)])}" for name, mine, theirs in rows)
        print(f"  / {other.label:<10} {text}")


if __name__ == "__main__":
    main()
