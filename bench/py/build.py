"""Building the library: a clean `cargo build` of io-forward, engine included,
against clean builds of two derives on syn + quote + proc-macro2 with the same
number of jobs, alone and in a graph that already builds syn; and the C++
engine alone compiled in several ways, to choose the flags
derives/build/engine.rs uses.

The baselines: bench/baseline, a derive of the same output as io-forward
(the derives of the table of derives and `pinned`, the same impls), which bench/baseline/check
shows before anything is measured; and bench/baseline-minimal, the first
baseline (`Read` forwarding `read`, `Write` forwarding `write` and `flush`),
kept so that figures stay comparable with the earlier ones.

Every crate is built from a copy under target/bench/build/, each its own
workspace with a target directory that is removed before every build. The
baselines reach Debian's packaged sources (librust-syn-dev and friends, and
tokio and futures for the check) through a directory source in their copies'
.cargo/config.toml.
"""

import difflib
import re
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


# The crates measured, by package name: io-forward, then the baselines.
OURS = "io-forward"
BASELINE = "baseline-derive"
MINIMAL = "baseline-minimal-derive"
CRATES = (OURS, BASELINE, MINIMAL)


def prepare():
    """Copies of the three crates and of the check, under target/bench/build/:
    a map from package name to its copy."""
    base = fresh_dir(OUT / "build")
    ours = base / "io-forward"
    shutil.copytree(ROOT / "derives", ours, symlinks=False,
                    ignore=shutil.ignore_patterns("tests", "target"))
    manifest = ours / "Cargo.toml"
    manifest.write_text(manifest.read_text() + "\n[workspace]\n")
    crates = {OURS: ours}
    for package, name in ((BASELINE, "baseline"), (MINIMAL, "baseline-minimal")):
        copy = base / name
        shutil.copytree(BENCH / name, copy, ignore=shutil.ignore_patterns("target", "check"))
        write(copy / ".cargo" / "config.toml", CONFIG)
        crates[package] = copy
    check = base / "check"
    shutil.copytree(BENCH / "baseline" / "check", check, ignore=shutil.ignore_patterns("target"))
    write(check / ".cargo" / "config.toml", CONFIG)
    return crates


# --- The baseline writes what io-forward writes --------------------------------

# What the check depends on beside syn, quote and proc-macro2, and the Debian
# package that holds each.
CHECK_SOURCES = (("tokio", "librust-tokio-dev"), ("futures", "librust-futures-dev"),
                 ("futures-io", "librust-futures-io-dev"),
                 ("pin-project-lite", "librust-pin-project-lite-dev"))


def _module(expanded, name):
    """The text of `mod name { … }` in rustc's expanded output, without its
    first line: the pretty printer closes a top-level module with a `}` alone
    on a line."""
    match = re.search(r"^mod %s \{\n(.*?)^\}$" % name, expanded, re.M | re.S)
    if match is None:
        raise SystemExit("baseline check: no module %s in the expansion" % name)
    return match.group(1)


def _impl_methods(module):
    """For each impl in a module's expansion (keyed by its header), the names
    of the functions it defines, in order."""
    methods = {}
    header = None
    for line in module.splitlines():
        m = re.match(r"    impl\b(.*)", line)
        if m:
            header = m.group(1)
            methods[header] = []
        elif header is not None:
            f = re.match(r"        fn (\w+)", line)
            if f:
                methods[header].append(f.group(1))
    return methods


def check_baseline_list():
    """Fails unless the baseline registers the derives of the table of
    derives, in its order."""
    table = re.findall(r"^IOFWD_DERIVE\(\w+, (\w+),",
                       (ROOT / "engine/include/io_forward/derives.def").read_text(), re.M)
    source = (BENCH / "baseline" / "src" / "lib.rs").read_text()
    block = re.search(r"^derives! \{\n(.*?)^\}", source, re.M | re.S)
    listed = re.findall(r"^    (\w+)", block.group(1), re.M) if block else []
    if listed != table:
        raise SystemExit("baseline check: bench/baseline registers %s, the table of derives %s"
                         % (", ".join(listed), ", ".join(table)))


def check_baseline(crates):
    """Fails unless the baseline writes what io-forward writes: bench/baseline/
    check derives every trait, and `pinned`, on the same enums through both
    crates, and must run (real I/O through each) and expand to the same code
    in both of its modules. Returns the impls compared and their methods."""
    check_baseline_list()
    check = crates[OURS].parent / "check"
    for crate, package in CHECK_SOURCES:
        if not list(Path(REGISTRY).glob(crate + "-[0-9]*")):
            raise SystemExit("baseline check: Debian's %s sources are missing from %s: "
                             "apt-get install %s" % (crate, REGISTRY, package))
    env = {"CARGO_INCREMENTAL": "0"}
    log("baseline check: building and running it")
    run(["cargo", "run", "--offline", "--quiet"], cwd=check, env=env)
    # The stable compiler prints its expansion for this one call.
    expanded = run(["cargo", "rustc", "--offline", "--quiet", "--", "-Zunpretty=expanded"],
                   cwd=check, env=dict(env, RUSTC_BOOTSTRAP="1"), capture=True)
    ours, baseline = _module(expanded, "via_io_forward"), _module(expanded, "via_baseline")
    if ours != baseline:
        diff = difflib.unified_diff(ours.splitlines(), baseline.splitlines(), "io-forward",
                                    "baseline", lineterm="", n=2)
        log("\n".join(list(diff)[:200]))
        raise SystemExit("baseline check: the baseline's expansion differs from io-forward's")
    methods = _impl_methods(ours)
    if not methods:
        raise SystemExit("baseline check: no impls found in the expansion")
    counts = {"impls": len(methods), "methods": sum(len(m) for m in methods.values()),
              "lines": len(ours.splitlines())}
    log("baseline check: the same %(impls)d impls (%(methods)d methods) from both crates"
        % counts)
    return counts


def clean_build(crate, jobs):
    target = crate / "target"
    if target.exists():
        shutil.rmtree(target)
    # Non-incremental, as cargo builds a crate that comes from a registry: each
    # crate here is its own workspace's root, which cargo would otherwise build
    # incrementally (for io-forward's build script alone that is 0.7 s more).
    return timed(["cargo", "build", "--offline", "--quiet", "-j", str(jobs)], cwd=crate,
                 env={"CARGO_INCREMENTAL": "0"})


def _ratios(times):
    """Medians of each crate's times, and io-forward's ratio to each baseline."""
    m = {package: median(times[package]) for package in CRATES}
    return {"ours": m[OURS], "baseline": m[BASELINE], "minimal": m[MINIMAL],
            "ratio": m[OURS] / m[BASELINE], "minimal_ratio": m[OURS] / m[MINIMAL]}


def _rounds(rounds, measure, label):
    """Each crate measured `rounds` times, the order rotating each round so
    that none is always first after another."""
    times = {package: [] for package in CRATES}
    for r in range(rounds):
        order = CRATES[r % len(CRATES):] + CRATES[:r % len(CRATES)]
        for package in order:
            times[package].append(measure(package))
        log("%s: round %d: %s" % (label, r + 1, ", ".join(
            "%s %.2f s" % (package, times[package][-1]) for package in CRATES)))
    return _ratios(times)


def bench_crates(jobs_list, rounds=3):
    crates = prepare()
    check = check_baseline(crates)
    # Fills the lock files and the OS caches; not counted.
    for package in CRATES:
        clean_build(crates[package], max(jobs_list))
    results = []
    for jobs in jobs_list:
        r = _rounds(rounds, lambda package: clean_build(crates[package], jobs),
                    "build -j%d" % jobs)
        r["jobs"] = jobs
        results.append(r)
    return results, check


# --- A graph that already builds syn ------------------------------------------

WARM_MANIFEST = """[package]
name = "warm-graph"
version = "0.0.0"
edition = "2021"
publish = false

[dependencies]
io-forward = { path = "../io-forward" }
baseline-derive = { path = "../baseline" }
baseline-minimal-derive = { path = "../baseline-minimal" }
syn = { version = "1", features = ["full"] }
quote = "1"
proc-macro2 = "1"

[workspace]
"""


def warm_build(graph, package, jobs):
    """`cargo clean -p` of one derive crate in a graph whose other crates are
    built, then a build of the whole graph, which rebuilds that derive as a
    host dependency and the graph's own (empty) library over it: what adding
    or updating the derive costs in a project that already builds syn, quote
    and proc-macro2."""
    env = {"CARGO_INCREMENTAL": "0"}
    run(["cargo", "clean", "--offline", "--quiet", "-p", package], cwd=graph, env=env)
    return timed(["cargo", "build", "--offline", "--quiet", "-j", str(jobs)], cwd=graph, env=env)


def bench_warm(jobs, rounds=3):
    prepare()
    graph = OUT / "build" / "warm-graph"
    write(graph / "Cargo.toml", WARM_MANIFEST)
    write(graph / "src" / "lib.rs", "")
    write(graph / ".cargo" / "config.toml", CONFIG)
    run(["cargo", "build", "--offline", "--quiet"], cwd=graph, env={"CARGO_INCREMENTAL": "0"})
    r = _rounds(rounds, lambda package: warm_build(graph, package, jobs), "warm graph -j%d" % jobs)
    r["jobs"] = jobs
    return r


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
