"""Runs every benchmark and prints one table of figures per part.

    python3 bench/run.py [--only engine,compiler,calls,build,runtime] [--quick]

Parts: the engine alone (Google Benchmark), `cargo check` of 1,000 derived
enums against the same impls written by hand, calls across the compiler's
proc-macro bridge, clean builds against a syn-based derive, and forwarding at
run time. Progress goes to stderr, the tables (Markdown) to stdout and to
target/bench/results.md. Nothing here is a test: it measures and reports.
"""

import argparse
import os
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent / "py"))

import bridge_calls  # noqa: E402
import build  # noqa: E402
import compiler  # noqa: E402
import engine  # noqa: E402
import runtime  # noqa: E402
from common import OUT, cores, counter_label, table, write  # noqa: E402

PARTS = ["engine", "compiler", "calls", "build", "runtime"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--only", default=",".join(PARTS))
    parser.add_argument("--quick", action="store_true", help="fewer rounds, rougher figures")
    args = parser.parse_args()
    parts = args.only.split(",")
    quick = args.quick
    n = cores()
    # At most 8 jobs wherever "all cores" is not itself the measurement.
    os.environ.setdefault("CARGO_BUILD_JOBS", str(min(8, n)))
    sections = ["Machine: %d cores (`nproc`)." % n]

    if "engine" in parts:
        r = engine.bench("0.1" if quick else "0.5")
        sections.append("### Engine alone, per derive (median of 3)\n\n"
                        + table(engine.headers(r), engine.rows(r)))
        if r["instructions"] is not None:
            sections.append(
                "### Engine alone, instructions per variant of one derive (counter: %s)\n\n"
                % r["counter"]
                + table(engine.instruction_headers(), engine.instruction_rows(r)))

    if "compiler" in parts:
        rounds = 3 if quick else 7
        c = compiler.bench(1000, rounds)
        di, hi = c["derived_instructions"], c["hand_instructions"]
        counted = di is not None and hi is not None
        sections.append(
            "### `cargo check`, %d enums deriving all four traits\n\n" % c["enums"]
            + table(
                ["crate", "median s", "instructions (%s)" % counter_label(), "all rounds s"],
                [
                    ["derived", "%.2f" % c["derived"], "%.2f G" % (di / 1e9) if counted else "n/a",
                     " ".join("%.2f" % t for t in c["derived_all"])],
                    ["hand-written (expanded, %d lines)" % c["hand_lines"], "%.2f" % c["hand"],
                     "%.2f G" % (hi / 1e9) if counted else "n/a",
                     " ".join("%.2f" % t for t in c["hand_all"])],
                    ["ratio derived / hand-written", "%.3f" % c["ratio"],
                     "%.3f" % (di / hi) if counted else "n/a", "target ≤ 1.05"],
                ],
            )
        )

    if "calls" in parts:
        t = bridge_calls.bench(1000)
        kinds = ("into_trees", "clone", "concat", "streams", "from_tree", "literal", "ident",
                 "drop")
        calls = sum(t[k] for k in kinds)
        d = t["derives"]
        rows = [[k, t[k], "%.1f" % (t[k] / d), "%.3f" % (t[k] / t["in"]), "%.4f" % (t[k] / t["out"])]
                for k in kinds]
        rows.append(["all", calls, "%.1f" % (calls / d), "%.3f" % (calls / t["in"]),
                     "%.4f" % (calls / t["out"])])
        phases = [[p, "%.0f" % (t[k] / 1e6), "%.1f" % (t[k] / d / 1e3)]
                  for p, k in (("flatten the input", "flatten_ns"), ("engine", "engine_ns"),
                               ("rebuild the output", "rebuild_ns"))]
        sections.append(
            "### Calls across the proc-macro bridge, %d derives "
            "(%d input tokens, %d output tokens; %d input and %d output groups)\n\n"
            % (d, t["in"], t["out"], t["in_groups"], t["out_groups"])
            + table(["server call", "count", "per derive", "per input token", "per output token"],
                    rows)
            + "\n\nTime inside the macro during that `cargo check` (debug build of the crate, "
            "as users get it):\n\n"
            + table(["phase", "total ms", "µs per derive"], phases)
        )

    if "build" in parts:
        jobs = [2, n]
        flags = build.bench_engine_flags(jobs, 1 if quick else 2)
        sections.append(
            "### The engine's C++ alone, wall time to compile (median)\n\n"
            + table(["translation units, flags"] + ["-j%d s" % j for j in jobs],
                    [[f["config"]] + ["%.2f" % f[j] for j in jobs] for f in flags])
        )
        crates, check = build.bench_crates(jobs, 3 if quick else 7)
        D, A = build.DEFAULT, build.ALL

        def default_cells(r):
            return ["%.2f" % r[D], "%.2f" % r[build.BASELINE_STD], "%.2f" % r["default_ratio"],
                    "%.2f" % r[build.MINIMAL], "%.2f" % r["minimal_ratio"]]

        def all_cells(r):
            return ["%.2f" % r[A], "%.2f" % r[build.BASELINE], "%.2f" % r["all_ratio"]]

        default_columns = ["io-forward, default features s", "syn std baseline s", "ratio",
                           "minimal baseline s", "ratio to minimal"]
        all_columns = ["io-forward, all features s", "syn baseline s", "ratio"]
        sections.append(
            "### Clean `cargo build`, default features (the std derives alone) "
            "(median; -j2 pinned to 2 CPUs; target: ratio ≤ 0.45)\n\n"
            "The syn std baseline writes what io-forward's four std derives write: checked "
            "before measuring, %d impls expanded alike from both. The minimal baseline "
            "derives `Read` (`read`) and `Write` (`write`, `flush`) alone.\n\n"
            % check["std_impls"]
            + table(["jobs"] + default_columns, [[r["jobs"]] + default_cells(r) for r in crates])
        )
        sections.append(
            "### Clean `cargo build`, all features (median; -j2 pinned to 2 CPUs; "
            "target: ratio ≤ 0.35)\n\n"
            "The syn baseline writes what io-forward writes: checked before measuring, "
            "%d impls (%d methods) expanded alike from both.\n\n"
            % (check["impls"], check["methods"])
            + table(["jobs"] + all_columns, [[r["jobs"]] + all_cells(r) for r in crates])
        )
        w = build.bench_warm(2, 3 if quick else 7)
        sections.append(
            "### `cargo clean -p` of the derive, then `cargo build -j2` (pinned to 2 CPUs) "
            "of a graph that already builds syn, quote and proc-macro2 (median; targets: "
            "ratio ≤ 1.5 with default features, ≤ 1.6 with all)\n\n"
            + table(["jobs"] + default_columns, [[w["jobs"]] + default_cells(w)])
            + "\n\n"
            + table(["jobs"] + all_columns, [[w["jobs"]] + all_cells(w)])
        )
    if "runtime" in parts:
        r = runtime.bench(3 if quick else 9)
        sections.append(
            "### Run time, release build (median; 64 MiB, lines of 8 to 39 bytes)\n\n"
            + table(runtime.headers(), runtime.rows(r))
        )

    text = "\n\n".join(sections) + "\n"
    write(OUT / "results.md", text)
    print(text)


if __name__ == "__main__":
    main()
