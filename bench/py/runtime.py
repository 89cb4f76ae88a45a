"""At run time: bench/runtime built in release mode and run; its lines
`case kind nanoseconds` (medians over rounds) become a table of ratios.

Where an instruction counter is there (`perf stat`, or callgrind where perf
cannot count; see common.instructions), every case and kind also runs once on
its own under it, less a run that only sets up (kind `none`): the
instructions the loop itself retires. Time varies here from one run of the
very same code to the next by more than the few per cent that separate
derived from hand-written forwarding; instruction counts do not."""

from common import BENCH, OUT, counter_label, instructions, log, run

KINDS = ["direct", "derived", "hand", "boxed"]


def bench(rounds=7):
    target = OUT / "runtime"
    log("runtime: building bench/runtime (release)")
    run(["cargo", "build", "--release", "--offline", "--quiet"], cwd=BENCH / "runtime",
        env={"CARGO_TARGET_DIR": str(target)})
    binary = target / "release" / "io-forward-runtime-bench"
    log("runtime: running %d rounds" % rounds)
    # Variant 0 (in memory) is the one measured; the argument hides that from
    # the optimiser.
    text = run([str(binary), "0", str(rounds)], capture=True)
    results = {}
    for line in text.splitlines():
        case, kind, ns = line.split()
        results.setdefault(case, {})[kind] = {"ns": int(ns)}
    log("runtime: counting instructions")
    for case, kinds in results.items():
        setup = instructions([binary, "0", "1", case, "none"])
        if setup is None:
            log("runtime: no instruction counter here; times only")
            break
        for kind, cell in kinds.items():
            cell["instructions"] = instructions([binary, "0", "1", case, kind]) - setup
    return results


def rows(results):
    out = []
    for case, t in results.items():
        derived, hand = t["derived"], t["hand"]
        if "instructions" in derived:
            counted = [
                "%.1f M" % (derived["instructions"] / 1e6),
                "%.4f" % (derived["instructions"] / hand["instructions"]),
            ]
        else:
            counted = ["n/a", "n/a"]
        out.append(
            [case]
            + ["%.1f" % (t[k]["ns"] / 1e6) for k in KINDS]
            + ["%.3f" % (derived["ns"] / hand["ns"])]
            + counted
            + ["%.2f×" % (t["boxed"]["ns"] / derived["ns"])]
        )
    return out


def headers():
    label = counter_label()
    return ["case", "direct ms", "derived ms", "hand match ms", "Box<dyn> ms",
            "derived / hand (time)", "derived instructions (%s)" % label,
            "derived / hand (instructions)", "Box<dyn> / derived"]
