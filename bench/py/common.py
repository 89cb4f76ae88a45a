"""What every benchmark part shares: paths, running commands, medians, tables.

Every generated project and build directory lives under target/bench/ of the
repository (ignored by git, removed by `cargo clean`), so the benchmarks never
write into tracked files or into the root workspace's lock file.
"""

import os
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


def instructions(cmd, cwd=None, env=None):
    """User-space instructions retired by one run of `cmd`, its children
    included, as `perf stat` counts them: unlike time, the same work gives the
    same count run after run. None where perf is missing or may not count."""
    if shutil.which("perf") is None:
        return None
    full_env = dict(os.environ)
    if env:
        full_env.update(env)
    result = subprocess.run(
        ["perf", "stat", "-x", ",", "-e", "instructions:u", "--"] + [str(c) for c in cmd],
        cwd=cwd, env=full_env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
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
