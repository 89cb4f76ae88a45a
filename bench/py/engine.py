"""The engine alone: bench/engine (Google Benchmark) built with CMake and run,
its JSON turned into time per derive, per variant and per token, beside the
instructions per variant of each derive.

Instructions come from the benchmark's own counter where the kernel lets a
process count its instructions (perf_event_open). Elsewhere the benchmark's
counting mode runs each derive on each input once and twice under the
counter of common.instructions() (perf or callgrind), and the difference is
one derive: start-up and lexing cancel out, and callgrind has little to run.
"""

import json
import re

from common import BENCH, OUT, ROOT, counter, counter_label, cores, instructions, log, run

SHAPES = ["two", "generic4", "n100", "n1000", "n10000"]


def _derives():
    """The derives of io_forward/derives.def, as (name, family, cfg, value
    type), in order."""
    text = (ROOT / "engine/include/io_forward/derives.def").read_text()
    return re.findall(r'^IOFWD_DERIVE\(\w+, (\w+), \w+, (\w+), "([^"]*)", "[^"]*", "([^"]*)",',
                      text, re.M)


# std::io's four derives (no platform, a cursor's traits), whose sum is a
# table's total; beside them the async ones and the other std ones (the I/O
# handles).
CURSOR = "::std::io::Cursor<::std::vec::Vec<u8>>"
DERIVES = [n for n, family, cfg, value in _derives()
           if family == "STD" and cfg == "" and value == CURSOR]
ASYNC = [n for n, family, _, _ in _derives() if family != "STD"]
OTHERS = [n for n, family, _, _ in _derives() if family == "STD" and n not in DERIVES]
COUNTED = DERIVES + ASYNC + OTHERS + ["Parse"]


def bench(min_time="0.5"):
    build = OUT / "engine"
    log("engine: building bench/engine")
    # -O1, as derives/build/engine.rs compiles the engine for a default build;
    # given explicitly so that an older cache cannot keep another level.
    run(["cmake", "-S", str(BENCH / "engine"), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
         "-DIOFWD_BENCH_OPT=-O1"], capture=True)
    run(["cmake", "--build", str(build), "-j", str(min(8, cores()))], capture=True)
    out = build / "results.json"
    log("engine: running")
    binary = build / "engine_bench"
    run([str(binary), "--benchmark_min_time=%s" % min_time,
         "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true",
         "--benchmark_out=%s" % out, "--benchmark_out_format=json"], capture=True)
    data = json.loads(out.read_text())
    results = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        name = b["run_name"]
        scale = {"us": 1e3, "ms": 1e6, "ns": 1.0}[b["time_unit"]]
        results[name] = dict(b, ns=b["real_time"] * scale)

    names = ["%s/%s" % (d, s) for d in COUNTED for s in SHAPES]
    if all("instructions" in results[n] for n in names):
        instr = {n: results[n]["instructions"] for n in names}
        label = "perf_event, in the process"
    elif counter() is not None:
        log("engine: counting instructions with %s" % counter())
        instr = {}
        for n in names:
            d, s = n.split("/")
            once = instructions([binary, "--count", d, s, "1"])
            twice = instructions([binary, "--count", d, s, "2"])
            instr[n] = twice - once
        label = counter_label()
    else:
        log("engine: no instruction counter here; times only")
        instr = None
        label = "none"
    return {"runs": results, "instructions": instr, "counter": label}


def _per_variant(r, names, variants):
    if r["instructions"] is None:
        return "n/a"
    return "%.1f k" % (sum(r["instructions"][n] for n in names) / variants / 1e3)


def rows(r):
    """One row per shape: sizes, microseconds per derive, growth per variant."""
    results = r["runs"]
    out = []
    for shape in SHAPES:
        cells = {d: results["%s/%s" % (d, shape)] for d in DERIVES + ASYNC + OTHERS}
        first = cells["Read"]
        variants = int(first["variants"])
        tokens = int(first["tokens"])
        total_ns = sum(cells[d]["ns"] for d in DERIVES)
        parse = results["Parse/%s" % shape]
        out.append(
            [shape, variants, tokens]
            + ["%.1f" % (cells[d]["ns"] / 1e3) for d in DERIVES + ASYNC + OTHERS]
            + [
                "%.1f" % (parse["ns"] / 1e3),
                "%.2f" % (total_ns / variants / 1e3),
                "%.0f" % (total_ns / tokens),
                _per_variant(r, ["%s/%s" % (d, shape) for d in DERIVES], variants),
            ]
        )
    return out


def headers(r):
    return (["input", "variants", "tokens"] + ["%s µs" % d for d in DERIVES + ASYNC + OTHERS]
            + ["parse only µs", "all four µs/variant", "all four ns/token",
               "all four instructions/variant (%s)" % r["counter"]])


def instruction_rows(r):
    """One row per shape: the instructions per variant of each derive alone."""
    out = []
    for shape in SHAPES:
        variants = int(r["runs"]["Read/%s" % shape]["variants"])
        out.append([shape, variants]
                   + [_per_variant(r, ["%s/%s" % (d, shape)], variants) for d in COUNTED])
    return out


def instruction_headers():
    return ["input", "variants"] + DERIVES + ASYNC + OTHERS + ["parse only"]
