#!/usr/bin/env python3
"""Writes a fuzz target's seed corpus into the directory given as argument.

  seeds.py DIR            the pipeline target's seeds: items
  seeds.py DIR --trait    the trait target's seeds: path, names, definition
  seeds.py DIR --forward  the forward target's seeds: attribute arguments, item

Seeds come from the sources and tests, so that new fixtures seed the fuzzer
without anyone remembering to. For the pipeline: every compile-fail and accept
fixture whole (the async derives' too), every enum item cut out of them, the
forms of `#[io_forward(…)]` below, every C++ string literal in
the engine's tests that holds an enum, and the items of the macro fragment
fixture written with `$[ … ]`, which the target turns into invisible groups.
For the trait target: the four I/O definitions with their paths, the test
front end's traits, and every trait definition in the engine's tests, each
also with `Item` as a supertrait associated type. For the forward target:
every item under `#[io_forward::forwardable]` in the forwarding tests, with
its attribute's arguments. Seeds are named by their
content's hash, so reruns add nothing twice.
"""
import hashlib
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent


def enum_items(text):
    """Each `enum` item with the attributes right above it, braces matched."""
    for m in re.finditer(r"(?m)^[ \t]*((?:#\[[^\n]*\]\s*)*)(?:pub(?:\([^)]*\))?\s+)?enum\b", text):
        start = m.start()
        open_at = text.find("{", m.end())
        if open_at < 0:
            continue
        depth = 0
        for i in range(open_at, len(text)):
            if text[i] == "{":
                depth += 1
            elif text[i] == "}":
                depth -= 1
                if depth == 0:
                    yield text[start : i + 1]
                    break


CPP_STRING = re.compile(r'R"([^(\s]*)\((.*?)\)\1"|"((?:[^"\\\n]|\\.)*)"', re.S)


def cpp_strings(text):
    """The contents of C++ string literals, adjacent pieces joined."""
    pieces = []
    last_end = None
    for m in CPP_STRING.finditer(text):
        value = m.group(2) if m.group(2) is not None else decode(m.group(3))
        if last_end is not None and text[last_end : m.start()].strip() == "":
            pieces[-1] += value
        else:
            pieces.append(value)
        last_end = m.end()
    return pieces


def decode(s):
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t", "0": "\0"}.get(m.group(1), m.group(1)), s)


# tests/ui/pass/macro_fragments.rs as the derive receives it.
INVISIBLE_GROUPS = [
    "$[pub] enum Public { A(Cursor<Vec<u8>>) }",
    "$[] enum Private { A(Cursor<Vec<u8>>) }",
    "pub enum WithLifetime<$['q]> { A(&$['q] mut Cursor<Vec<u8>>) }",
    '#[$[doc = "x"]] pub enum WithMetaAndPath { #[$[doc = "x"]] A($[std::io::Cursor<Vec<u8>>]) }',
    "pub enum GenericParts<T: $[Clone] + $['static] = $[u8], const N: usize = { $[3] }>"
    " where $[Vec<T>]: Send { A(std::io::Cursor<[T; N]>), B(Cursor<Vec<u8>>) }",
    "enum E<'a, R, W> { A($[R]), B($[&'a mut W]) = $[1 + 2] }",
]


# `#[io_forward(…)]` on an enum that fits, in forms the attribute reader
# accepts and forms it rejects, each a short item for the fuzzer to mutate.
ATTRIBUTES = [
    '#[io_forward(tokio = "tok")] enum E { A(Cursor<Vec<u8>>) }',
    '#[io_forward(tokio = "::tok", futures_io = "fut",)] enum E { A(&\'static [u8]) }',
    '#[io_forward(futures_io = "crate::reexports::futures_io_here")] enum E<R> { A(R) }',
    '#[io_forward(tokio = r"self::t")] #[io_forward(futures_io = r#"super::super::f"#)] enum E { A(u8) }',
    '#[io_forward(tokio = "r#async :: io")] enum E { A(u8) }',
    '#[io_forward] enum E { A(u8) }',
    '#[io_forward = "tokio"] enum E { A(u8) }',
    '#[io_forward()] enum E { A(u8) }',
    '#[io_forward(tokio)] enum E { A(u8) }',
    '#[io_forward(tokio = tokio)] enum E { A(u8) }',
    '#[io_forward(tokio == "tokio")] enum E { A(u8) }',
    '#[io_forward(tokio = b"tokio")] enum E { A(u8) }',
    '#[io_forward(tokio = "tokio"suffix)] enum E { A(u8) }',
    '#[io_forward(tokio = "t\\x6fkio")] enum E { A(u8) }',
    '#[io_forward(tokio = "")] enum E { A(u8) }',
    '#[io_forward(tokio = "tokio::")] enum E { A(u8) }',
    '#[io_forward(tokio = "a::crate")] enum E { A(u8) }',
    '#[io_forward(tokio = "my tokio")] enum E { A(u8) }',
    '#[io_forward(tokio = "tokio<u8>")] enum E { A(u8) }',
    '#[io_forward(tokio = "crate::tökio")] enum E { A(u8) }',
    '#[io_forward(tokio = "t€kio")] enum E { A(u8) }',
    '#[io_forward(crate = "futures")] enum E { A(u8) }',
    '#[io_forward(futures = "futures")] enum E { A(u8) }',
    '#[io_forward(futures_io = "f", futures_io = "g")] enum E { A(u8) }',
    '#[io_forward(futures_io = "f" tokio = "t")] enum E { A(u8) }',
    'enum E { #[io_forward(tokio = "t")] A(u8) }',
    'enum E { A(#[io_forward(tokio = "t")] u8) }',
    '#[io_forward(tokio = "t")] enum E { A, B(u8) }',
]


def is_definition(s):
    return re.match(r"\s*(?:pub\s+)?(?:unsafe\s+)?trait\b", s) is not None


RUST_DERIVE = re.compile(r'derive\(\s*input,\s*"([^"]*)",\s*"([^"]*)",\s*&\[([^\]]*)\]', re.S)


DERIVE_ROW = re.compile(r'^IOFWD_DERIVE\((\w+), \w+, \w+, (\w+), "[^"]*", "([^"]*)", "[^"]*", io_traits::(\w+)\)$', re.M)
CPP_CONSTANT = re.compile(r"inline constexpr char (\w+)\[\] =((?:\s*\"(?:[^\"\\]|\\.)*\")+);")


def trait_seeds():
    """(path, associated type names, definition) triples."""
    # The std derives' traits: each row's path, and its definition by the
    # constant's name in io_traits.h.
    definitions = {
        m.group(1): "".join(cpp_strings(m.group(2)))
        for m in CPP_CONSTANT.finditer((ROOT / "engine" / "core" / "io_traits.h").read_text(encoding="utf-8"))
    }
    table = (ROOT / "engine" / "include" / "io_forward" / "derives.def").read_text(encoding="utf-8")
    rows = [m for m in DERIVE_ROW.finditer(table) if m.group(2) == "STD"]
    if not rows:
        sys.exit("seeds.py: no std rows in derives.def")
    for m in rows:
        yield m.group(3), "", definitions[m.group(4)]
    for m in RUST_DERIVE.finditer((ROOT / "tests" / "trait-derives" / "src" / "lib.rs").read_text(encoding="utf-8")):
        names = " ".join(re.findall(r'"([^"]*)"', m.group(3)))
        yield m.group(1), names, m.group(2)
    for f in sorted((ROOT / "engine" / "tests").glob("*.cpp")):
        for s in cpp_strings(f.read_text(encoding="utf-8")):
            if is_definition(s):
                yield "Tr", "", s


FORWARDABLE = re.compile(r"#\[(?:::)?io_forward::forwardable(?:\(([^\n]*)\))?\]\s*")


def forward_seeds():
    """(attribute arguments, item) pairs, the item's braces matched."""
    dirs = [ROOT / "tests" / "forward", ROOT / "derives" / "tests" / "ui" / "forward"]
    for f in sorted(p for d in dirs for p in d.rglob("*.rs")):
        text = f.read_text(encoding="utf-8")
        for m in FORWARDABLE.finditer(text):
            open_at = text.find("{", m.end())
            semi = text.find(";", m.end())
            if open_at < 0 or (0 <= semi < open_at):
                if semi >= 0:
                    yield m.group(1) or "", text[m.end():semi + 1]
                continue
            depth, i = 0, open_at
            while i < len(text):
                depth += {"{": 1, "}": -1}.get(text[i], 0)
                if depth == 0:
                    break
                i += 1
            yield m.group(1) or "", text[m.end():i + 1]


def main():
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    seeds = set()
    if sys.argv[2:] == ["--forward"]:
        for args, item in forward_seeds():
            seeds.add(f"{args}\n{item}")
        write(out, seeds)
        return
    if sys.argv[2:] == ["--trait"]:
        for path, names, definition in trait_seeds():
            seeds.add(f"{path}\n{names}\n{definition}")
            seeds.add(f"{path}\nItem\n{definition}")
        write(out, seeds)
        return
    fixtures = [ROOT / "derives" / "tests" / "ui", ROOT / "tests" / "async-io" / "tests" / "ui"]
    for f in sorted(p for d in fixtures for p in d.rglob("*.rs")):
        text = f.read_text(encoding="utf-8")
        seeds.add(text)
        seeds.update(enum_items(text))
    for f in sorted((ROOT / "engine" / "tests").glob("*.cpp")):
        for s in cpp_strings(f.read_text(encoding="utf-8")):
            if "enum" in s:
                seeds.add(s)
    seeds.update(INVISIBLE_GROUPS)
    seeds.update(ATTRIBUTES)
    write(out, seeds)


def write(out, seeds):
    for s in seeds:
        data = s.encode("utf-8")
        if len(data) <= 64 * 1024:
            (out / hashlib.sha1(data).hexdigest()).write_bytes(data)
    print(f"seeds.py: {len(seeds)} seeds in {out}")


if __name__ == "__main__":
    main()
