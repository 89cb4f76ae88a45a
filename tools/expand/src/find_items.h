// Finding what the derives would be run on: every enum, struct or union item
// of a lexed source file that carries `#[derive(...)]` naming one of the std
// family's derives of io_forward/derives.def (std::io's and the I/O handles'),
// and the exact token stream the compiler hands each of those derives.
//
// The search does not parse Rust. It looks for a run of outer attributes
// followed by an optional visibility and `enum`, `struct` or `union` and a
// name, on every level of the token tree (the file, `mod` bodies, function
// bodies), except inside attributes and macro invocations and definitions,
// whose tokens are not items until the macro runs. Anything else is skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cfg.h"
#include "io_forward/abi.h"
#include "text/token_stream.h"

namespace iofwd::expand {

// A derive of io_forward/derives.def; its value is the derive's number.
enum class Trait : uint32_t {
#define IOFWD_DERIVE(id, name, ...) name = IOFWD_DERIVE_##id,
#include "io_forward/derives.def"
#undef IOFWD_DERIVE
};

// The std derive called `name` ("Read"); nothing for other names. The async
// derives read an attribute of their own, which the expander does not take.
std::optional<Trait> trait_named(std::string_view name);
const char* trait_name(Trait trait);
// The names trait_named takes, for messages: "Read, Write, Seek or BufRead".
std::string trait_names();

// One derive to run: the trait, the path as written in the attribute (whose
// span is the derive's call site), and its input.
struct DeriveCall {
  Trait trait;
  std::string path;     // as written, e.g. "io_forward::Read"
  uint32_t path_start;  // span handles
  uint32_t path_end;
  // What the compiler hands the derive: the item with every outer attribute
  // except this `#[derive]` and the ones before it, which the compiler has
  // expanded already; later `#[derive]`s are still there. It owns its texts,
  // so it outlives the lexed file.
  text::TokenStream input;
};

struct Item {
  std::string keyword;  // "enum", "struct" or "union"
  std::string name;     // as written, a raw identifier with its "r#"
  uint32_t name_span;
  std::vector<DeriveCall> derives;  // in the order written
};

// The items of `file` that derive one of those traits, in source order
// (an item inside a `mod` comes where the `mod` is), each configured by
// `cfg` first, as the compiler does before it looks for derives.
std::vector<Item> find_items(const text::TokenStream& file, const CfgSet& cfg);

}  // namespace iofwd::expand
