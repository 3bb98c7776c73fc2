"""Memory and activity of a program's processes, read from /proc: anonymous memory (what the processes
themselves allocated, whatever else the machine maps) beside PSS."""

import os
import pathlib
from dataclasses import dataclass


@dataclass
class ProcessFigures:
    pid: int
    name: str
    anonymous_kib: int
    pss_kib: int


def _parent_of(pid):
    try:
        stat = pathlib.Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    # The name in parentheses may hold spaces; the fields after it do not.
    return int(stat[stat.rindex(")") + 2:].split()[1])


def descendants(pid):
    """`pid` and every process below it."""
    children = {}
    for entry in pathlib.Path("/proc").iterdir():
        if entry.name.isdigit():
            parent = _parent_of(int(entry.name))
            if parent is not None:
                children.setdefault(parent, []).append(int(entry.name))
    found, waiting = [], [pid]
    while waiting:
        current = waiting.pop()
        found.append(current)
        waiting.extend(children.get(current, []))
    return found


def _name_of(pid):
    comm = pathlib.Path(f"/proc/{pid}/comm").read_text().strip()
    # Chromium's processes may rewrite theirs as one line.
    arguments = pathlib.Path(f"/proc/{pid}/cmdline").read_bytes().replace(b"\0", b" ").split()
    # Chromium's processes all share one name; their role is an argument.
    for argument in arguments:
        if argument.startswith(b"--type="):
            return f"{comm}:{argument[7:].decode()}"
    return comm


def figures_of(pids):
    figures = []
    for pid in pids:
        try:
            values = {}
            for line in pathlib.Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines()[1:]:
                key, _, rest = line.partition(":")
                values[key] = int(rest.split()[0])
            figures.append(ProcessFigures(pid, _name_of(pid), values.get("Anonymous", 0), values.get("Pss", 0)))
        except (OSError, ValueError, IndexError):
            # Gone meanwhile, or a kernel thread with nothing mapped.
            continue
    return figures


def _ticks_of(stat_text):
    fields = stat_text[stat_text.rindex(")") + 2:].split()
    return int(fields[11]) + int(fields[12])


def activity_of(pids):
    """What each process has done so far, by pid: its name, its CPU clock ticks (all threads, the
    ended ones included), and by thread its ticks, CPU ns and context switches. Two readings tell
    the work done and the times woken in between."""
    found = {}
    for pid in pids:
        try:
            ticks = _ticks_of(pathlib.Path(f"/proc/{pid}/stat").read_text())
            threads = {}
            for task in pathlib.Path(f"/proc/{pid}/task").iterdir():
                count = 0
                for line in (task / "status").read_text().splitlines():
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        count += int(line.split()[1])
                run_ns = int((task / "schedstat").read_text().split()[0])
                threads[task.name] = (_ticks_of((task / "stat").read_text()), run_ns, count)
            found[pid] = (_name_of(pid), ticks, threads)
        except (OSError, ValueError, IndexError):
            continue
    return found


def activity_by_process(before, after):
    """CPU ms and wake-ups between two readings of activity_of, by process name, over the processes
    both saw. A thread seen both times counts in nanoseconds; what threads that started or ended in
    between did counts in the process's clock ticks (10 ms each), since only those keep it."""
    ticks_ms = 1000 / os.sysconf("SC_CLK_TCK")
    totals = {}
    for pid in set(before) & set(after):
        name, ticks_then, threads_then = before[pid]
        _, ticks_now, threads_now = after[pid]
        cpu_ms = 0.0
        switches = 0
        kept_ticks = 0
        for tid, (thread_ticks, run_ns, count) in threads_now.items():
            if tid in threads_then:
                cpu_ms += (run_ns - threads_then[tid][1]) / 1e6
                kept_ticks += thread_ticks - threads_then[tid][0]
                switches += count - threads_then[tid][2]
            else:
                switches += count
        cpu_ms += max(0, ticks_now - ticks_then - kept_ticks) * ticks_ms
        cpu, woken = totals.get(name, (0.0, 0))
        totals[name] = (cpu + cpu_ms, woken + switches)
    return totals


def anonymous_by_mapping(pid):
    """A process's anonymous KiB by kind of mapping: the allocator's main heap ("heap"), thread
    stacks ("stack"), other anonymous maps ("anonymous maps": other arenas, large allocations,
    engine heaps) and copies of library pages ("libraries")."""
    kinds = {}
    kind = None
    try:
        for line in pathlib.Path(f"/proc/{pid}/smaps").read_text().splitlines():
            fields = line.split()
            if not fields[0].endswith(":"):  # a mapping's first line: range, rights, offset, device, inode, name
                name = fields[5] if len(fields) > 5 else ""
                kind = ("heap" if name == "[heap]" else "stack" if name.startswith("[stack")
                        else "anonymous maps" if name == "" else "libraries" if name.startswith("/") else name)
            elif fields[0] == "Anonymous:" and kind is not None:
                kinds[kind] = kinds.get(kind, 0) + int(fields[1])
    except OSError:
        pass
    return {kind: kib for kind, kib in kinds.items() if kib}


def anonymous_mappings(pid):
    """A process's unnamed mappings with anonymous memory in them: {start address: (size KiB,
    anonymous KiB, rights)}. An allocator's region keeps its start as it fills; a large block
    allocated on its own comes and goes as a mapping of its own."""
    mappings = {}
    current = None
    try:
        for line in pathlib.Path(f"/proc/{pid}/smaps").read_text().splitlines():
            fields = line.split()
            if not fields[0].endswith(":"):
                start, end = (int(part, 16) for part in fields[0].split("-"))
                current = (start, (end - start) // 1024, fields[1]) if len(fields) <= 5 else None
            elif fields[0] == "Anonymous:" and current is not None and int(fields[1]):
                start, size, rights = current
                mappings[start] = (size, int(fields[1]), rights)
    except OSError:
        pass
    return mappings
