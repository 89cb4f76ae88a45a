// The derives of io_forward/derives.def as the engine runs them: each one's
// name, family, platform, trait path and definition, and the tables made from
// them at compile time. derives.cpp holds the rows and the one C entry point.
#pragma once

#include "fixed_trait.h"
#include "io_forward/abi.h"

namespace iofwd::derives {

// derives.def's FAMILY column.
enum Family { kStd, kTokio, kFuturesIo };

struct Row {
  const char* name;  // the derive macro's name, "Read"
  Family family;
  // The `cfg` predicate of the targets the trait exists on, "" for all; with
  // the two attributes that hold the impl to them and the compile error to
  // the others, and that error's message.
  const char* cfg;
  Range cfg_then;          // `#[cfg(…)]`
  Range cfg_else;          // `#[cfg(not(…))]`
  const char* cfg_error;   // names the derive, the predicate and the path
  const char* path;        // the trait's path as text, `$0` for the crate's
  const char* definition;  // the trait's text (io_traits.h, async_traits.h)
  // The table made from `definition` and `path`, without its holes filled.
  parse::FixedTrait trait;
  // False for a family this build leaves out: then only `name` and
  // `family` are set.
  bool built;
};

// Indexed by iofwd_derive_id.
extern const Row kRows[IOFWD_DERIVE_COUNT];

}  // namespace iofwd::derives
