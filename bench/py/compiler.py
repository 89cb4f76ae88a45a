"""Inside the compiler: `cargo check` of a crate of enums deriving std's four
I/O traits (the derives of the table whose value type is the shapes' cursor),
against the same crate with the derives' impls written out by hand.

The hand-written crate is the derived crate as the compiler expanded it
(`-Zunpretty=expanded`, allowed on the stable compiler for that one call by
RUSTC_BOOTSTRAP=1), less the prelude lines only a nightly crate may contain,
so both crates hold exactly the same impls. Both are checked non-incrementally,
alternating (derived, hand, hand, derived, ...) within one run, so that a
change in the machine's load falls on both alike.
"""

import shutil

from common import OUT, ROOT, fresh_dir, instructions, log, median, run, timed, write

# Three shapes in turn: concrete types only; a type parameter with wrapped
# types that need where-clause bounds; lifetimes, two parameters and a where
# clause of the user's own.
SHAPES = [
    """/// Concrete streams.
pub enum Concrete{i} {{
    Memory(std::io::Cursor<Vec<u8>>),
    Boxed(Box<std::io::Cursor<Vec<u8>>>),
}}
""",
    """/// A generic stream.
pub enum Generic{i}<R> {{
    Plain(R),
    Memory(std::io::Cursor<Vec<u8>>),
    Boxed(Box<R>),
}}
""",
    """/// A stream with a borrowed variant.
pub enum Borrowing{i}<'a, R, W>
where
    R: Send,
{{
    Plain(R),
    Borrowed(&'a mut W),
    Memory(std::io::Cursor<Vec<u8>>),
    Boxed(Box<R>),
}}
""",
]

HEADER = "#![allow(dead_code)]\n"
CURSOR = '"::std::io::Cursor<::std::vec::Vec<u8>>"'


def _derive_attribute():
    """`#[derive(…)]` of the std derives with no platform whose value type is
    the cursor the shapes wrap, from the table of derives."""
    names = []
    for line in (ROOT / "engine/include/io_forward/derives.def").read_text().splitlines():
        if line.startswith("IOFWD_DERIVE("):
            row = line[len("IOFWD_DERIVE("):].split(", ")
            if row[3] == "STD" and row[4] == '""' and row[6] == CURSOR:
                names.append("io_forward::" + row[1])
    if not names:
        raise SystemExit("compiler benchmark: no std derive over a cursor in the table")
    return "#[derive(%s)]\n" % ", ".join(names)


DERIVE = _derive_attribute()

# Lines the expanded text starts with that a stable crate may not contain.
NIGHTLY_ONLY = (
    "#![feature(prelude_import)]",
    "#[prelude_import]",
    "use std::prelude::rust_2021::*;",
    "#[macro_use]",
    "extern crate std;",
)


def manifest(name, derives=None):
    deps = ""
    if derives is not None:
        deps = 'io-forward = { path = "%s" }\n' % derives
    return (
        '[package]\nname = "%s"\nversion = "0.0.0"\nedition = "2021"\npublish = false\n\n'
        "[dependencies]\n%s\n"
        "# Its own workspace: never part of the repository's.\n[workspace]\n" % (name, deps)
    )


def derived_source(n):
    parts = [HEADER]
    for i in range(n):
        parts.append(DERIVE + SHAPES[i % len(SHAPES)].format(i=i))
    return "\n".join(parts)


def strip_nightly(expanded):
    lines = expanded.splitlines()
    kept = [l for l in lines if l.strip() not in NIGHTLY_ONLY]
    return "\n".join(kept) + "\n"


def prepare(n):
    base = fresh_dir(OUT / "compiler")
    # A snapshot of the derive crate: edits made to the tree while the
    # benchmark runs must not rebuild the macro inside a timed check.
    derives = base / "io-forward"
    shutil.copytree(ROOT / "derives", derives, symlinks=False,
                    ignore=shutil.ignore_patterns("tests", "target"))
    (derives / "Cargo.toml").write_text((derives / "Cargo.toml").read_text() + "\n[workspace]\n")
    derived = base / "derived"
    hand = base / "handwritten"
    write(derived / "Cargo.toml", manifest("bench_derived", derives))
    write(derived / "src" / "lib.rs", derived_source(n))
    env = {"CARGO_TARGET_DIR": str(base / "target-derived"), "CARGO_INCREMENTAL": "0"}
    log("compiler: building the derives and expanding %d enums" % n)
    run(["cargo", "build", "--offline", "--quiet"], cwd=derived, env=env)
    expanded = run(
        ["cargo", "rustc", "--offline", "--quiet", "--profile=check", "--", "-Zunpretty=expanded"],
        cwd=derived,
        env=dict(env, RUSTC_BOOTSTRAP="1"),
        capture=True,
    )
    write(hand / "Cargo.toml", manifest("bench_handwritten"))
    write(hand / "src" / "lib.rs", strip_nightly(expanded))
    return derived, hand, base


def check_once(crate, target, measure=timed):
    # A fresh timestamp makes cargo re-check the crate and nothing else.
    (crate / "src" / "lib.rs").touch()
    env = {"CARGO_TARGET_DIR": str(target), "CARGO_INCREMENTAL": "0"}
    return measure(["cargo", "check", "--offline", "--quiet"], cwd=crate, env=env)


def bench(n=1000, rounds=7):
    derived, hand, base = prepare(n)
    targets = {derived: base / "target-derived", hand: base / "target-hand"}
    # Warm-up: dependencies built, caches filled; not counted.
    for crate in (derived, hand):
        check_once(crate, targets[crate])
    times = {derived: [], hand: []}
    for r in range(rounds):
        order = (derived, hand) if r % 2 == 0 else (hand, derived)
        for crate in order:
            times[crate].append(check_once(crate, targets[crate]))
        log("compiler: round %d: derived %.3f s, hand-written %.3f s"
            % (r + 1, times[derived][-1], times[hand][-1]))
    d, h = median(times[derived]), median(times[hand])
    # The instructions of one more check of each: what the machine's load does
    # to the times above does not change these.
    counted = {crate: check_once(crate, targets[crate], instructions) for crate in (derived, hand)}
    lines = sum(1 for _ in (hand / "src" / "lib.rs").open())
    return {
        "enums": n,
        "rounds": rounds,
        "derived": d,
        "hand": h,
        "ratio": d / h,
        "derived_all": times[derived],
        "hand_all": times[hand],
        "hand_lines": lines,
        "derived_instructions": counted[derived],
        "hand_instructions": counted[hand],
    }
