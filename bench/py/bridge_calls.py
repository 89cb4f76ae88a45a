"""Calls across the compiler's proc-macro bridge, counted per token.

Of the proc_macro API that derives/src/bridge.rs uses, these cross into the
compiler (each is one server call; everything else, spans, symbols, spacing,
building leaves and groups, is answered in the macro's own process):

  TokenStream::into_iter    ts_into_trees   once per non-empty stream walked
  Group::stream             ts_clone        once per input group walked
  FromIterator (collect)    ts_concat_trees once per stream built of two or more trees
  TokenStream::from(tree)   ts_from_token_tree once per stream built of one tree
  FromIterator of streams   ts_concat_streams once per stream built of runs and trees
  Group clone               ts_clone        once per group copied whole
  TokenStream clone         ts_clone        once per run built, once per repeat
  Literal::from_str         literal_from_str once per literal created
  Ident::new of non-ASCII   symbol_normalize_and_validate_ident
  dropping a Group          ts_drop         once per input group kept
  dropping a run's stream   ts_drop         once per run built

A copy of the derive crate is built with bridge.rs patched to count those
sites and to time its three phases (flattening the input, the engine call,
rebuilding the output), and a crate of enums of the compiler benchmark's
shapes is checked with it: the phases' sums say where the macro's share of
`cargo check` goes. Each patch must match exactly once, so a change to
bridge.rs that moves one of these calls stops the count instead of skewing
it.
"""

import json
import shutil

import compiler
from common import OUT, ROOT, fresh_dir, log, run, write

COUNTER = r'''
/// Benchmark-only: how many server calls this expansion made, by kind.
pub mod calls {
    use std::cell::Cell;
    thread_local! {
        pub static INTO_TREES: Cell<usize> = Cell::new(0);
        pub static CLONE: Cell<usize> = Cell::new(0);
        pub static CONCAT: Cell<usize> = Cell::new(0);
        pub static STREAMS: Cell<usize> = Cell::new(0);
        pub static FROM_TREE: Cell<usize> = Cell::new(0);
        pub static LITERAL: Cell<usize> = Cell::new(0);
        pub static IDENT: Cell<usize> = Cell::new(0);
        pub static DROP: Cell<usize> = Cell::new(0);
    }
    pub fn add(c: &'static std::thread::LocalKey<Cell<usize>>, n: usize) {
        c.with(|v| v.set(v.get() + n));
    }
    pub fn take(c: &'static std::thread::LocalKey<Cell<usize>>) -> usize {
        c.with(|v| v.replace(0))
    }
}
'''

# (what to find, what to put instead); each must occur exactly once.
PATCHES = [
    (
        "    input.push_stream(first);\n",
        "    if !first.is_empty() { calls::add(&calls::INTO_TREES, 1); }\n"
        "    let t0 = std::time::Instant::now();\n"
        "    input.push_stream(first);\n",
    ),
    (
        "        input.push_stream(item);\n    }\n",
        "        input.push_stream(item);\n    }\n"
        "    let t1 = std::time::Instant::now();\n",
    ),
    (
        "        &mut output.0,\n    );\n",
        "        &mut output.0,\n    );\n"
        "    let t2 = std::time::Instant::now();\n",
    ),
    (
        "let inner = group.stream().into_iter();",
        "calls::add(&calls::CLONE, 1); calls::add(&calls::INTO_TREES, 1);\n"
        "                    let inner = group.stream().into_iter();",
    ),
    (
        "fn stream_of(mut trees: Vec<TokenTree>) -> TokenStream {\n",
        "fn stream_of(mut trees: Vec<TokenTree>) -> TokenStream {\n"
        "    if trees.len() == 1 { calls::add(&calls::FROM_TREE, 1); }\n"
        "    else if !trees.is_empty() { calls::add(&calls::CONCAT, 1); }\n",
    ),
    (
        "        // One call into the compiler for all of them.\n",
        "        if self.streams.len() > 1 { calls::add(&calls::STREAMS, 1); }\n"
        "        // One call into the compiler for all of them.\n",
    ),
    (
        "                    runs.push((token.size, stream.clone()));\n",
        "                    calls::add(&calls::CLONE, 1); calls::add(&calls::DROP, 1);\n"
        "                    runs.push((token.size, stream.clone()));\n",
    ),
    (
        "                            level.push_stream(stream.clone())\n",
        "                            { calls::add(&calls::CLONE, 1); level.push_stream(stream.clone()) }\n",
    ),
    (
        "                level.trees.push(self.original(token).clone());\n",
        "                if token.kind == IOFWD_GROUP { calls::add(&calls::CLONE, 1); }\n"
        "                level.trees.push(self.original(token).clone());\n",
    ),
    (
        "let mut literal = match Literal::from_str(source)",
        "calls::add(&calls::LITERAL, 1);\n            let mut literal = match Literal::from_str(source)",
    ),
    (
        "    let name = text(token);\n",
        "    let name = text(token);\n"
        "    if !name.is_ascii() { calls::add(&calls::IDENT, 1); }\n",
    ),
    (
        "    // `output` lives until the end, also when rebuilding panics.\n"
        "    input.rebuild(tokens)\n",
        "    let result = input.rebuild(tokens);\n"
        "    let t3 = std::time::Instant::now();\n"
        "    let groups = input.tokens.iter().filter(|t| t.kind == IOFWD_GROUP).count();\n"
        "    calls::add(&calls::DROP, groups);\n"
        "    report(input.tokens.len(), tokens.iter().filter(|t| t.kind != IOFWD_RUN).count(), groups, tokens.iter().filter(|t| t.kind == IOFWD_GROUP).count(), [t1 - t0, t2 - t1, t3 - t2]);\n"
        "    result\n",
    ),
]

REPORT = r'''
fn report(input_tokens: usize, output_tokens: usize, input_groups: usize, output_groups: usize,
          phases: [std::time::Duration; 3]) {
    use std::io::Write as _;
    let path = match std::env::var_os("IOFWD_BENCH_CALLS") {
        Some(p) => p,
        None => return,
    };
    let line = format!(
        "{{\"in\":{},\"out\":{},\"in_groups\":{},\"out_groups\":{},\"into_trees\":{},\"clone\":{},\"concat\":{},\"streams\":{},\"from_tree\":{},\"literal\":{},\"ident\":{},\"drop\":{},\"flatten_ns\":{},\"engine_ns\":{},\"rebuild_ns\":{}}}\n",
        input_tokens, output_tokens, input_groups, output_groups,
        calls::take(&calls::INTO_TREES), calls::take(&calls::CLONE), calls::take(&calls::CONCAT),
        calls::take(&calls::STREAMS), calls::take(&calls::FROM_TREE), calls::take(&calls::LITERAL), calls::take(&calls::IDENT),
        calls::take(&calls::DROP),
        phases[0].as_nanos(), phases[1].as_nanos(), phases[2].as_nanos(),
    );
    if let Ok(mut f) = std::fs::OpenOptions::new().create(true).append(true).open(path) {
        let _ = f.write_all(line.as_bytes());
    }
}
'''


def patched_bridge(source):
    for old, new in PATCHES:
        n = source.count(old)
        if n != 1:
            raise SystemExit(
                "bridge_calls: derives/src/bridge.rs changed: %r found %d times; "
                "update bench/py/bridge_calls.py" % (old.strip()[:60], n)
            )
        source = source.replace(old, new)
    return source + COUNTER + REPORT


def bench(n=30):
    base = fresh_dir(OUT / "bridge-calls")
    crate = base / "io-forward"
    # A copy with the engine's files in place of the symlink, in a workspace
    # of its own.
    shutil.copytree(ROOT / "derives", crate, symlinks=False,
                    ignore=shutil.ignore_patterns("tests", "target"))
    bridge = crate / "src" / "bridge.rs"
    bridge.write_text(patched_bridge(bridge.read_text()))
    manifest = crate / "Cargo.toml"
    manifest.write_text(manifest.read_text() + "\n[workspace]\n")

    user = base / "user"
    write(user / "Cargo.toml", compiler.manifest("bench_calls", crate))
    write(user / "src" / "lib.rs", compiler.derived_source(n))
    counts = base / "calls.jsonl"
    env = {"CARGO_TARGET_DIR": str(base / "target"), "IOFWD_BENCH_CALLS": str(counts)}
    log("bridge calls: checking %d enums with a counting bridge" % n)
    run(["cargo", "check", "--offline", "--quiet"], cwd=user, env=env)
    rows = [json.loads(l) for l in counts.read_text().splitlines()]
    total = {k: sum(r[k] for r in rows) for k in rows[0]}
    total["derives"] = len(rows)
    return total
