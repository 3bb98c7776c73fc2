"""The signed-in program driven for a long while, its memory read as it goes: the business page
reloads itself, opens and closes a Quote window, downloads a file and asks a question in turn,
while the keyboard answers the question, finds in the page and zooms, as a person would; every
30th load the service refuses the key, the program signs out, and a sign-in link signs it in
again. Reports the anonymous memory of each process at the start, middle and end, and its growth
per hour after the first ten minutes (after the first half of a shorter run), fitted through
every reading and between the lowest readings of its two halves. Run it inside a private
desktop, as root (it listens on 443):

    tests/support/with-display.sh /usr/bin/python3 bench/launch/soak_bench.py [--minutes M]
"""

import argparse
import os
import pathlib
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import launch_bench  # noqa: E402
from process_memory import anonymous_by_mapping, anonymous_mappings, descendants, figures_of  # noqa: E402

# Each load takes the next step, counted in the tab's session storage, a few seconds after it shows.
SOAK_PAGE = launch_bench.PAGE.replace(b"<script>", b"""<a id=download href="/data.bin">data</a><script>
const step = Number(sessionStorage.step || 0);
sessionStorage.step = step + 1;
setTimeout(() => {
  switch (step % 4) {
  case 0: {
    const quote = window.open(URL.createObjectURL(new Blob(['<title>Quote</title><h1>Quote ' + step + '</h1>'],
                                                           {type: 'text/html'})), 'quote');
    setTimeout(() => { if (quote) quote.close(); location.reload(); }, 1500);
    break;
  }
  case 1:
    document.getElementById('download').click();
    setTimeout(() => location.reload(), 1500);
    break;
  case 2:
    confirm('Keep going?');
    location.reload();
    break;
  default:
    location.reload();
  }
}, 2500);
""")
FILES = {"/data.bin": ("application/octet-stream", b"\0" * 200_000,
                       {"Content-Disposition": 'attachment; filename="data.bin"'})}


def keys(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *names], check=False,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def person():
    """What the keyboard does between readings: answers a question if one shows, finds, zooms."""
    keys("Return")
    keys("ctrl+f")
    subprocess.run(["xdotool", "type", "--delay", "30", "Job 1"], check=False)
    keys("Return", "Return", "Escape")
    keys("ctrl+plus", "ctrl+plus", "ctrl+minus", "ctrl+0")


def by_name(figures):
    totals = {}
    for figure in figures:
        totals[figure.name] = totals.get(figure.name, 0) + figure.anonymous_kib / 1024
    return totals


def slope(points):
    """Least-squares growth of (hour, MiB) points, in MiB an hour."""
    if len(points) < 2:
        return 0.0
    mean_x = sum(x for x, _ in points) / len(points)
    mean_y = sum(y for _, y in points) / len(points)
    spread = sum((x - mean_x) ** 2 for x, _ in points)
    return sum((x - mean_x) * (y - mean_y) for x, y in points) / spread if spread else 0.0


def floor_growth(points):
    """Growth of the lowest reading from the first half of `points` to the second, in MiB an
    hour: what stays allocated, whether or not a Quote window happened to be open at a reading."""
    if len(points) < 4:
        return 0.0
    half = len(points) // 2
    early, late = points[:half], points[half:]
    hours = (late[len(late) // 2][0] - early[len(early) // 2][0])
    return (min(y for _, y in late) - min(y for _, y in early)) / hours if hours > 0 else 0.0


def report_grown_mappings(first, last, after):
    """Where the window's process's unnamed mappings grew from minute `after` to the end: the
    regions that grew most in place, and the mappings that came or went."""
    kept = sorted(((last[start][1] - first[start][1], start) for start in first.keys() & last.keys()),
                  reverse=True)
    print(f"\nthe window's process's unnamed mappings, minute {after} to the end (KiB of anonymous memory):")
    for growth, start in kept[:8]:
        if growth <= 0:
            break
        size, anonymous, rights = last[start]
        print(f"  {start:#x} {rights} {size:>9} KiB: {first[start][1]:>7} -> {anonymous:>7} (+{growth})")
    came = sorted((last[start] for start in last.keys() - first.keys()), key=lambda m: -m[1])
    went = [first[start] for start in first.keys() - last.keys()]
    print(f"  {len(came)} mappings came, holding {sum(m[1] for m in came)} KiB; "
          f"{len(went)} went, holding {sum(m[1] for m in went)} KiB")
    for size, anonymous, rights in came[:5]:
        print(f"  came: {rights} {size:>9} KiB holding {anonymous}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--minutes", type=float, default=10)
    parser.add_argument("--every", type=float, default=30, help="seconds between memory readings")
    parser.add_argument("--by-mapping", action="store_true",
                        help="at each reading, the window's process's anonymous memory by kind of mapping")
    parser.add_argument("--program", default=str(launch_bench.BUILD / "halvio"),
                        help="the program to drive (a copy keeps a profile's symbols while the build goes on)")
    parser.add_argument("--wrap", default="", help="a command to run the program under, such as 'heaptrack -o FILE'")
    options = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        raise SystemExit("needs a private X desktop: tests/support/with-display.sh /usr/bin/python3 " + sys.argv[0])
    if shutil.which("xdotool") is None:
        raise SystemExit("xdotool is not installed: apt-get install xdotool")

    build = launch_bench.BUILD
    launch_bench.seed_keyring()
    server = launch_bench.PageServer(str(build / "demo-ca" / "server.pem"), str(build / "demo-ca" / "server-key.pem"),
                                     page=SOAK_PAGE, files=FILES, refuse_every=30)
    folder = pathlib.Path(tempfile.mkdtemp(prefix="halvio-soak-bench-"))
    environment = dict(os.environ)
    for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
        environment[name] = str(folder / name.lower())
    # The downloads pile up in the run's own folder.
    (folder / "home").mkdir()
    environment["HOME"] = str(folder / "home")
    child = subprocess.Popen(shlex.split(options.wrap) + [options.program], env=environment, cwd=folder, start_new_session=True,
                             stdout=subprocess.DEVNULL, stderr=open(folder / "stderr", "wb"))
    readings = []
    # The window's process's unnamed mappings at each reading (--by-mapping).
    mapped = []
    signed_in_again = 0
    try:
        started = time.monotonic()
        end = started + options.minutes * 60
        while server.first_request is None and time.monotonic() < started + 60:
            time.sleep(0.1)
        if server.first_request is None:
            raise SystemExit(f"the program asked for no page (see {folder / 'stderr'})")
        print(f"{options.minutes:g} minutes, memory read every {options.every:g} s\n")
        print(f"{'minute':>7}  anonymous MiB by process")
        while time.monotonic() < end and child.poll() is None:
            next_reading = time.monotonic() + options.every
            while time.monotonic() < next_reading:
                person()
                time.sleep(3)
                if server.refused > signed_in_again:
                    # Signed out by the refusal: a link handed in signs in again, as from an e-mail.
                    link = "halvio://signin?link=" + urllib.parse.quote(launch_bench.URL, safe="")
                    subprocess.run([options.program, link], env=environment, cwd=folder,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
                    signed_in_again += 1
            minute = (time.monotonic() - started) / 60
            totals = by_name(figures_of(descendants(child.pid)))
            readings.append((minute, totals))
            print(f"{minute:7.1f}  total {sum(totals.values()):6.1f}  " +
                  ", ".join(f"{name} {value:.1f}" for name, value in sorted(totals.items()) if value >= 0.5),
                  flush=True)
            if options.by_mapping:
                for figure in figures_of(descendants(child.pid)):
                    if figure.name == pathlib.Path(options.program).name[:15]:
                        kinds = anonymous_by_mapping(figure.pid)
                        mapped.append((minute, anonymous_mappings(figure.pid)))
                        print("         halvio: " + ", ".join(f"{kind} {kib / 1024:.1f}"
                                                            for kind, kib in sorted(kinds.items())), flush=True)
        if child.poll() is not None:
            raise SystemExit(f"the program ended during the soak (see {folder / 'stderr'})")
    finally:
        if options.wrap:
            # Ended at once, the program frees nothing on the way out: what a heap profiler reports
            # as leaked is what was held at the end. The profiler itself then writes its findings.
            for figure in figures_of(descendants(child.pid)):
                if figure.name == pathlib.Path(options.program).name[:15]:
                    os.kill(figure.pid, signal.SIGKILL)
            try:
                child.wait(timeout=120)
            except subprocess.TimeoutExpired:
                pass
        launch_bench._end(child)
        server.close()

    if len(readings) < 3:
        raise SystemExit("too short to tell a trend")
    first, middle, last = readings[0], readings[len(readings) // 2], readings[-1]
    # The trend after the first ten minutes (after the first half in a shorter run), fitted over
    # every reading there: single readings move by a few megabytes with the allocator's timing.
    settled = [r for r in readings if r[0] >= min(10, last[0] / 2)]
    after = format(settled[0][0], ".0f")
    print(f"\n{'process':<22} {'start':>7} {'middle':>7} {'end':>7} {'MiB/hour fitted':>16} {'floor MiB/hour':>15}"
          f"   (growth after minute {after})")
    names = sorted(set(first[1]) | set(last[1]), key=lambda n: -last[1].get(n, 0))
    for name in names + ["all"]:
        def value(reading):
            return sum(reading[1].values()) if name == "all" else reading[1].get(name, 0)
        values = [value(r) for r in (first, middle, last)]
        if max(values) >= 0.5:
            print(f"{name:<22} {values[0]:7.1f} {values[1]:7.1f} {values[2]:7.1f} "
                  f"{slope([(r[0] / 60, value(r)) for r in settled]):16.1f} "
                  f"{floor_growth([(r[0] / 60, value(r)) for r in settled]):15.1f}")
    if mapped:
        report_grown_mappings(next(m for minute, m in mapped if minute >= settled[0][0]), mapped[-1][1], after)
    print(f"\nthe page was asked for {server.requests} times, its file {server.file_requests} times; "
          f"signed out and in again {signed_in_again} times")
    shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
