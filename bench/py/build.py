"""Building the library: a clean `cargo build` of io-forward, engine included,
with its default features and with all of them, against clean builds of
derives on syn + quote + proc-macro2 with the same number of jobs, alone and
in a graph that already builds syn; and the C++ engine alone compiled in
several ways, to choose the flags derives/build/engine.rs uses. Every figure
at -j2 is taken pinned to two CPUs (common.pinned).

The baselines: bench/baseline-std, the four std derives with io-forward's
output, which the default features are measured against; bench/baseline, a
derive of the same output as io-forward with all its features (the derives of the table of derives
and `pinned`, the same impls); bench/baseline/check shows both
before anything is measured. And bench/baseline-minimal, the first baseline
(`Read` forwarding `read`, `Write` forwarding `write` and `flush`), kept so
that figures stay comparable with the earlier ones.

Every crate is built from a copy under target/bench/build/, each its own
workspace with a target directory that is removed before every build. The
baselines reach Debian's packaged sources (librust-syn-dev and friends, and
tokio and futures for the check) through a directory source in their copies'
.cargo/config.toml.
"""

import difflib
import os
import re
import shutil
import subprocess
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from common import BENCH, OUT, ROOT, fresh_dir, log, median, pinned, run, timed, write

REGISTRY = "/usr/share/cargo/registry"
# The CPUs this process may run on, given back after a pinned measurement.
ALL_CPUS = os.sched_getaffinity(0)

CONFIG = """# Debian's packaged crate sources stand in for the registry.
[source.crates-io]
replace-with = "debian"

[source.debian]
directory = "%s"
""" % REGISTRY


# The crates measured, by package name: io-forward, then the baselines.
OURS = "io-forward"
BASELINE = "baseline-derive"
BASELINE_STD = "baseline-std-derive"
MINIMAL = "baseline-minimal-derive"
PACKAGES = ((BASELINE, "baseline"), (BASELINE_STD, "baseline-std"), (MINIMAL, "baseline-minimal"))
# io-forward's features when it is measured against the baseline of all
# twelve derives.
ALL_FEATURES = "tokio,futures-io"

# What is measured, each a key: (package, features). io-forward twice.
DEFAULT, ALL = "io-forward (default features)", "io-forward (all features)"
MEASURED = {DEFAULT: (OURS, None), ALL: (OURS, ALL_FEATURES),
            BASELINE_STD: (BASELINE_STD, None), BASELINE: (BASELINE, None),
            MINIMAL: (MINIMAL, None)}
CRATES = tuple(MEASURED)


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
    for package, name in PACKAGES:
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
    for mine, theirs in (("via_io_forward", "via_baseline"),
                         ("via_io_forward_std", "via_baseline_std")):
        ours, baseline = _module(expanded, mine), _module(expanded, theirs)
        if ours != baseline:
            diff = difflib.unified_diff(ours.splitlines(), baseline.splitlines(), mine,
                                        theirs, lineterm="", n=2)
            log("\n".join(list(diff)[:200]))
            raise SystemExit("baseline check: %s's expansion differs from %s's"
                             % (theirs, mine))
    std_impls = len(_impl_methods(_module(expanded, "via_baseline_std")))
    ours = _module(expanded, "via_io_forward")
    methods = _impl_methods(ours)
    if not methods:
        raise SystemExit("baseline check: no impls found in the expansion")
    counts = {"impls": len(methods), "methods": sum(len(m) for m in methods.values()),
              "lines": len(ours.splitlines()), "std_impls": std_impls}
    log("baseline check: the same %(impls)d impls (%(methods)d methods) from both crates"
        % counts)
    return counts


def _features(features):
    return ["--features", features] if features else []


def clean_build(crate, jobs, features=None):
    target = crate / "target"
    if target.exists():
        shutil.rmtree(target)
    # Non-incremental, as cargo builds a crate that comes from a registry: each
    # crate here is its own workspace's root, which cargo would otherwise build
    # incrementally (for io-forward's build script alone that is 0.7 s more).
    cmd = ["cargo", "build", "--offline", "--quiet", "-j", str(jobs)] + _features(features)
    return timed(pinned(cmd, jobs), cwd=crate, env={"CARGO_INCREMENTAL": "0"})


def _ratios(times):
    """Medians of each crate's times, and io-forward's ratios: with its
    default features to the std baseline (and the minimal one), with all of
    them to the baseline of the same output. A crate not measured is
    missing."""
    m = {key: median(t) for key, t in times.items()}
    r = dict(m)
    if DEFAULT in m and BASELINE_STD in m:
        r["default_ratio"] = m[DEFAULT] / m[BASELINE_STD]
    if DEFAULT in m and MINIMAL in m:
        r["minimal_ratio"] = m[DEFAULT] / m[MINIMAL]
    if ALL in m and BASELINE in m:
        r["all_ratio"] = m[ALL] / m[BASELINE]
    return r


def _rounds(rounds, measure, label, keys=CRATES):
    """Each crate measured `rounds` times, the order rotating each round so
    that none is always first after another."""
    times = {key: [] for key in keys}
    for r in range(rounds):
        order = keys[r % len(keys):] + keys[:r % len(keys)]
        for key in order:
            times[key].append(measure(key))
        log("%s: round %d: %s" % (label, r + 1, ", ".join(
            "%s %.2f s" % (key, times[key][-1]) for key in keys)))
    return _ratios(times)


def bench_crates(jobs_list, rounds=7):
    crates = prepare()
    check = check_baseline(crates)

    def measure(key, jobs):
        package, features = MEASURED[key]
        return clean_build(crates[package], jobs, features)

    # Fills the lock files and the OS caches; not counted.
    for key in CRATES:
        measure(key, max(jobs_list))
    results = []
    for jobs in jobs_list:
        r = _rounds(rounds, lambda key: measure(key, jobs), "build -j%d" % jobs)
        r["jobs"] = jobs
        results.append(r)
    return results, check


# --- A graph that already builds syn ------------------------------------------

# Two graphs, as features are unified within one: io-forward with its default
# features beside the std baseline, and with all of them beside the other two.
WARM_MANIFEST = """[package]
name = "warm-graph"
version = "0.0.0"
edition = "2021"
publish = false

[dependencies]
%s
syn = { version = "1", features = ["full"] }
quote = "1"
proc-macro2 = "1"

[workspace]
"""
WARM_GRAPHS = (
    ("warm-default", (DEFAULT, BASELINE_STD),
     'io-forward = { path = "../io-forward" }\n'
     'baseline-std-derive = { path = "../baseline-std" }'),
    ("warm-all", (ALL, BASELINE, MINIMAL),
     'io-forward = { path = "../io-forward", features = ["tokio", "futures-io"] }\n'
     'baseline-derive = { path = "../baseline" }\n'
     'baseline-minimal-derive = { path = "../baseline-minimal" }'),
)


def warm_build(graph, package, jobs):
    """`cargo clean -p` of one derive crate in a graph whose other crates are
    built, then a build of the whole graph, which rebuilds that derive as a
    host dependency and the graph's own (empty) library over it: what adding
    or updating the derive costs in a project that already builds syn, quote
    and proc-macro2."""
    env = {"CARGO_INCREMENTAL": "0"}
    run(["cargo", "clean", "--offline", "--quiet", "-p", package], cwd=graph, env=env)
    cmd = ["cargo", "build", "--offline", "--quiet", "-j", str(jobs)]
    return timed(pinned(cmd, jobs), cwd=graph, env=env)


def bench_warm(jobs, rounds=3):
    prepare()
    times = {}
    for name, keys, deps in WARM_GRAPHS:
        graph = OUT / "build" / name
        write(graph / "Cargo.toml", WARM_MANIFEST % deps)
        write(graph / "src" / "lib.rs", "")
        write(graph / ".cargo" / "config.toml", CONFIG)
        run(["cargo", "build", "--offline", "--quiet"], cwd=graph,
            env={"CARGO_INCREMENTAL": "0"})
        r = _rounds(rounds, lambda key: warm_build(graph, MEASURED[key][0], jobs),
                    "%s -j%d" % (name, jobs), keys)
        times.update({key: r[key] for key in keys})
    r = _ratios({key: [t] for key, t in times.items()})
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
    if jobs == 2 and pinned(["x"], 2) != ["x"]:
        # The compilers of this process's pool run on the two CPUs too.
        os.sched_setaffinity(0, {0, 1})
    try:
        with ThreadPoolExecutor(max_workers=jobs) as pool:
            list(pool.map(one, enumerate(units)))
    finally:
        os.sched_setaffinity(0, ALL_CPUS)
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
