"""At run time: bench/runtime built in release mode and run; its lines
`case kind nanoseconds` (medians over rounds) become a table of ratios."""

from common import BENCH, OUT, log, run

KINDS = ["direct", "derived", "hand", "boxed"]


def bench(rounds=7):
    target = OUT / "runtime"
    log("runtime: building bench/runtime (release)")
    run(["cargo", "build", "--release", "--offline", "--quiet"], cwd=BENCH / "runtime",
        env={"CARGO_TARGET_DIR": str(target)})
    log("runtime: running %d rounds" % rounds)
    # Variant 0 (in memory) is the one measured; the argument hides that from
    # the optimiser.
    text = run([str(target / "release" / "io-forward-runtime-bench"), "0", str(rounds)],
               capture=True)
    results = {}
    for line in text.splitlines():
        case, kind, ns = line.split()
        results.setdefault(case, {})[kind] = int(ns)
    return results


def rows(results):
    out = []
    for case, t in results.items():
        out.append(
            [case]
            + ["%.1f" % (t[k] / 1e6) for k in KINDS]
            + ["%.3f" % (t["derived"] / t["hand"]), "%.2f×" % (t["boxed"] / t["derived"])]
        )
    return out


HEADERS = ["case", "direct ms", "derived ms", "hand match ms", "Box<dyn> ms",
           "derived / hand", "Box<dyn> / derived"]
