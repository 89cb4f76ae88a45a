"""What every benchmark part shares: paths, running commands, medians, tables.

Every generated project and build directory lives under target/bench/ of the
repository (ignored by git, removed by `cargo clean`), so the benchmarks never
write into tracked files or into the root workspace's lock file.
"""

import os
import re
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BENCH = ROOT / "bench"
OUT = ROOT / "target" / "bench"


def log(message):
    print(message, file=sys.stderr, flush=True)


def run(cmd, cwd=None, env=None, capture=False, check=True):
    """Runs `cmd`; its output goes to the log unless captured. Returns stdout."""
    full_env = dict(os.environ)
    if env:
        full_env.update(env)
    result = subprocess.run(
        cmd,
        cwd=cwd,
        env=full_env,
        stdout=subprocess.PIPE if capture else sys.stderr,
        stderr=subprocess.PIPE if capture else sys.stderr,
        text=True,
    )
    if check and result.returncode != 0:
        if capture:
            log(result.stdout)
            log(result.stderr)
        raise SystemExit("failed (%d): %s" % (result.returncode, " ".join(map(str, cmd))))
    return result.stdout if capture else ""


def timed(cmd, cwd=None, env=None):
    """Wall time in seconds of one run of `cmd`, whose output is discarded."""
    full_env = dict(os.environ)
    if env:
        full_env.update(env)
    start = time.perf_counter()
    result = subprocess.run(
        cmd, cwd=cwd, env=full_env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True
    )
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        log(result.stderr)
        raise SystemExit("failed (%d): %s" % (result.returncode, " ".join(map(str, cmd))))
    return elapsed


_COUNTER = []


def counter():
    """What instructions() counts with: "perf" where `perf stat` can count
    user-space instructions, else "callgrind" where valgrind is installed,
    else None. Probed once."""
    if not _COUNTER:
        found = None
        if shutil.which("perf") is not None and _perf_count(["true"]) is not None:
            found = "perf"
        elif shutil.which("valgrind") is not None:
            found = "callgrind"
        _COUNTER.append(found)
    return _COUNTER[0]


def counter_label():
    """How a table names the counter: "perf", "callgrind" or "none"."""
    return counter() or "none"


def _perf_count(cmd, cwd=None, env=None):
    """`perf stat`'s instructions:u for one run of `cmd`, None if it cannot
    count them ("<not supported>", no permission)."""
    result = subprocess.run(
        ["perf", "stat", "-x", ",", "-e", "instructions:u", "--"] + [str(c) for c in cmd],
        cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
    )
    count = None
    for line in result.stderr.splitlines():
        fields = line.split(",")
        if len(fields) > 2 and fields[2].startswith("instructions") and fields[0].isdigit():
            count = int(fields[0])
    if result.returncode != 0 and count is not None:
        log(result.stderr)
        raise SystemExit("failed (%d): %s" % (result.returncode, " ".join(map(str, cmd))))
    return count


def _callgrind_count(cmd, cwd=None, env=None):
    """The instructions callgrind collects in one run of `cmd`, summed over
    every process it starts: each prints its own `Collected : N` line."""
    result = subprocess.run(
        ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", "--trace-children=yes"]
        + [str(c) for c in cmd],
        cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
    )
    if result.returncode != 0:
        log(result.stderr[-4000:])
        raise SystemExit("failed (%d): %s" % (result.returncode, " ".join(map(str, cmd))))
    counts = [int(m.group(1)) for m in re.finditer(r"^==\d+== Collected : (\d+)$",
                                                   result.stderr, re.M)]
    if not counts:
        raise SystemExit("callgrind reported no counts for: %s" % " ".join(map(str, cmd)))
    return sum(counts)


def instructions(cmd, cwd=None, env=None):
    """User-space instructions retired by one run of `cmd`, its children
    included: unlike time, the same work gives the same count run after run.
    Counted by `perf stat` where it can, else by callgrind (every process
    under valgrind, many times slower); None where neither is there. See
    counter() for which."""
    full_env = dict(os.environ)
    if env:
        full_env.update(env)
    which = counter()
    if which == "perf":
        return _perf_count(cmd, cwd, full_env)
    if which == "callgrind":
        return _callgrind_count(cmd, cwd, full_env)
    return None


def median(values):
    return statistics.median(values)


def fresh_dir(path):
    if path.exists():
        shutil.rmtree(path)
    path.mkdir(parents=True)
    return path


def write(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)


def table(headers, rows):
    """A Markdown table, columns padded so that it also reads as plain text."""
    cells = [headers] + [[str(c) for c in row] for row in rows]
    widths = [max(len(r[i]) for r in cells) for i in range(len(headers))]

    def line(row):
        return "| " + " | ".join(c.ljust(w) for c, w in zip(row, widths)) + " |"

    out = [line(headers), "| " + " | ".join("-" * w for w in widths) + " |"]
    out += [line(r) for r in cells[1:]]
    return "\n".join(out)


def cores():
    return len(os.sched_getaffinity(0)) or 1


def pinned(cmd, jobs):
    """`cmd` pinned to CPUs 0 and 1 (`taskset -c 0,1`) when it runs at -j2
    on a machine with more: at -j2 on many cores, a build that starts more
    processes than jobs (the build script's compilers) would run them on
    cores a 2-core machine does not have. As it is where taskset is
    missing."""
    if jobs == 2 and cores() > 2 and shutil.which("taskset"):
        return ["taskset", "-c", "0,1"] + list(cmd)
    return list(cmd)
