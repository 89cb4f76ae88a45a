"""The engine alone: bench/engine (Google Benchmark) built with CMake and run,
its JSON turned into time per derive, per variant and per token."""

import json

from common import BENCH, OUT, cores, log, run

SHAPES = ["two", "generic4", "n100", "n1000", "n10000"]
DERIVES = ["Read", "Write", "Seek", "BufRead"]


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
    run([str(build / "engine_bench"), "--benchmark_min_time=%s" % min_time,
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
    return results


def rows(results):
    """One row per shape: sizes, microseconds per derive, growth per variant."""
    out = []
    for shape in SHAPES:
        cells = {d: results["%s/%s" % (d, shape)] for d in DERIVES}
        first = cells["Read"]
        variants = int(first["variants"])
        tokens = int(first["tokens"])
        total_ns = sum(c["ns"] for c in cells.values())
        instr = [c.get("instructions") for c in cells.values()]
        instr_per_variant = (
            "%.0f k" % (sum(instr) / variants / 1e3) if all(i is not None for i in instr) else "n/a"
        )
        parse = results["Parse/%s" % shape]
        out.append(
            [shape, variants, tokens]
            + ["%.1f" % (cells[d]["ns"] / 1e3) for d in DERIVES]
            + [
                "%.1f" % (parse["ns"] / 1e3),
                "%.2f" % (total_ns / variants / 1e3),
                "%.0f" % (total_ns / tokens),
                instr_per_variant,
            ]
        )
    return out


HEADERS = ["input", "variants", "tokens", "Read µs", "Write µs", "Seek µs", "BufRead µs",
           "parse only µs", "all four µs/variant", "all four ns/token",
           "all four instructions/variant"]
