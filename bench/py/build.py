"""Building the library: a clean `cargo build` of io-forward, engine included,
against a clean build of a derive on syn + quote + proc-macro2, with the same
number of jobs; and the C++ engine alone compiled in several ways, to choose
the flags derives/build/engine.rs uses.

Both crates are built from copies under target/bench/build/, each its own
workspace with a target directory that is removed before every build. The
baseline reaches Debian's packaged sources (librust-syn-dev and friends)
through a directory source in its copy's .cargo/config.toml.
"""

import shutil
import subprocess
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from common import BENCH, OUT, ROOT, fresh_dir, log, median, run, timed, write

REGISTRY = "/usr/share/cargo/registry"

CONFIG = """# Debian's packaged crate sources stand in for the registry.
[source.crates-io]
replace-with = "debian"

[source.debian]
directory = "%s"
""" % REGISTRY


def prepare():
    base = fresh_dir(OUT / "build")
    ours = base / "io-forward"
    shutil.copytree(ROOT / "derives", ours, symlinks=False,
                    ignore=shutil.ignore_patterns("tests", "target"))
    manifest = ours / "Cargo.toml"
    manifest.write_text(manifest.read_text() + "\n[workspace]\n")
    baseline = base / "baseline"
    shutil.copytree(BENCH / "baseline", baseline, ignore=shutil.ignore_patterns("target"))
    write(baseline / ".cargo" / "config.toml", CONFIG)
    return ours, baseline


def clean_build(crate, jobs):
    target = crate / "target"
    if target.exists():
        shutil.rmtree(target)
    # Non-incremental, as cargo builds a crate that comes from a registry: each
    # crate here is its own workspace's root, which cargo would otherwise build
    # incrementally (for io-forward's build script alone that is 0.7 s more).
    return timed(["cargo", "build", "--offline", "--quiet", "-j", str(jobs)], cwd=crate,
                 env={"CARGO_INCREMENTAL": "0"})


def bench_crates(jobs_list, rounds=3):
    ours, baseline = prepare()
    # Fills the baseline's lock file and the OS caches; not counted.
    clean_build(baseline, max(jobs_list))
    clean_build(ours, max(jobs_list))
    results = []
    for jobs in jobs_list:
        times = {ours: [], baseline: []}
        for r in range(rounds):
            order = (ours, baseline) if r % 2 == 0 else (baseline, ours)
            for crate in order:
                times[crate].append(clean_build(crate, jobs))
            log("build -j%d: round %d: io-forward %.2f s, baseline %.2f s"
                % (jobs, r + 1, times[ours][-1], times[baseline][-1]))
        o, b = median(times[ours]), median(times[baseline])
        results.append({"jobs": jobs, "ours": o, "baseline": b, "ratio": o / b})
    return results


# --- A graph that already builds syn ------------------------------------------

WARM_MANIFEST = """[package]
name = "warm-graph"
version = "0.0.0"
edition = "2021"
publish = false

[dependencies]
io-forward = { path = "../io-forward" }
baseline-derive = { path = "../baseline" }
syn = { version = "1", features = ["full"] }
quote = "1"
proc-macro2 = "1"

[workspace]
"""


def warm_build(graph, package, jobs):
    """`cargo clean -p` of one derive crate in a graph whose other crates are
    built, then its build alone: what adding or updating the derive costs in
    a project that already builds syn, quote and proc-macro2."""
    env = {"CARGO_INCREMENTAL": "0"}
    run(["cargo", "clean", "--offline", "--quiet", "-p", package], cwd=graph, env=env)
    return timed(["cargo", "build", "--offline", "--quiet", "-j", str(jobs), "-p", package],
                 cwd=graph, env=env)


def bench_warm(jobs, rounds=3):
    ours, baseline = prepare()
    graph = OUT / "build" / "warm-graph"
    write(graph / "Cargo.toml", WARM_MANIFEST)
    write(graph / "src" / "lib.rs", "")
    write(graph / ".cargo" / "config.toml", CONFIG)
    run(["cargo", "build", "--offline", "--quiet"], cwd=graph, env={"CARGO_INCREMENTAL": "0"})
    times = {"io-forward": [], "baseline-derive": []}
    for r in range(rounds):
        order = list(times) if r % 2 == 0 else list(reversed(list(times)))
        for package in order:
            times[package].append(warm_build(graph, package, jobs))
        log("warm graph -j%d: round %d: io-forward %.2f s, baseline %.2f s"
            % (jobs, r + 1, times["io-forward"][-1], times["baseline-derive"][-1]))
    o, b = median(times["io-forward"]), median(times["baseline-derive"])
    return {"jobs": jobs, "ours": o, "baseline": b, "ratio": o / b}


# --- The engine alone, compiled in several ways --------------------------------

def engine_sources():
    """The C++ files a build of the derive crate compiles: every .cpp of
    engine/core, as derives/build.rs lists them."""
    return sorted((ROOT / "engine" / "core").glob("*.cpp"))


def chunks(files, k):
    """k translation units that each include some sources, balanced by size."""
    bins = [[] for _ in range(k)]
    sizes = [0] * k
    for f in sorted(files, key=lambda f: -f.stat().st_size):
        i = sizes.index(min(sizes))
        bins[i].append(f)
        sizes[i] += f.stat().st_size
    return [sorted(b) for b in bins if b]


def compile_config(units, opt, jobs, workdir):
    include = ["-I%s" % (ROOT / "engine" / "core"), "-I%s" % (ROOT / "engine" / "include")]
    base = ["c++", "-std=c++17", "-fPIC", "-Wall", "-Wextra", opt] + include

    def one(i_unit):
        i, unit = i_unit
        cmd = base + ["-c", str(unit), "-o", str(workdir / ("%d.o" % i))]
        r = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if r.returncode != 0:
            raise SystemExit("engine compile failed: %s\n%s" % (unit, r.stderr))

    start = time.perf_counter()
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        list(pool.map(one, enumerate(units)))
    return time.perf_counter() - start


def bench_engine_flags(jobs_list, rounds=2):
    work = fresh_dir(OUT / "build" / "engine-flags")
    files = engine_sources()
    configs = []
    # -Og is what derives/build/engine.rs gives GCC, at most four units.
    for opt in ("-O0", "-Og", "-O1", "-O2"):
        configs.append(("%d files, %s" % (len(files), opt), files, opt))
    for k in (1, 2, 4):
        units = []
        for i, chunk in enumerate(chunks(files, k)):
            unit = work / ("unity-%d-%d.cpp" % (k, i))
            write(unit, "".join('#include "%s"\n' % f for f in chunk))
            units.append(unit)
        for opt in ("-Og", "-O1"):
            configs.append(("%d unit%s, %s" % (k, "" if k == 1 else "s", opt), units, opt))
    results = []
    for name, units, opt in configs:
        row = {"config": name}
        for jobs in jobs_list:
            row[jobs] = median([compile_config(units, opt, jobs, work) for _ in range(rounds)])
        log("engine flags: %s: %s" % (name, ", ".join("-j%d %.2f s" % (j, row[j]) for j in jobs_list)))
        results.append(row)
    return results
