// `#[cfg]` and `#[cfg_attr]` as the compiler applies them before a derive
// runs: an item whose cfg is false is gone, so are variants and fields whose
// cfg is false, a true `#[cfg]` stays, and `#[cfg_attr(pred, a, b)]` becomes
// `#[a] #[b]` or nothing.
//
// The configuration is what a `cargo build` on the machine the expander was
// built for sets (the target's `unix`, `target_os`, ... and
// `debug_assertions`), plus what `--cfg` adds; `feature = "…"` and every
// other name are unset unless given.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cursor.h"

namespace iofwd::expand {

class CfgSet {
 public:
  // The host's target configuration.
  static CfgSet host();

  // `name` or `name="value"`, as rustc's `--cfg` takes it; false when
  // malformed.
  bool add(const std::string& option);

  bool has(const std::string& name, const std::optional<std::string>& value) const;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> set_;
};

// The item in [from, to) (its outer attributes first) configured; nothing
// when a `#[cfg]` of the item itself is false. A predicate that does not
// parse counts as true, leaving the attribute for the derive to see.
// The result's texts stay where they were: it lives no longer than the
// array that `from` walks.
std::optional<text::TokenStream> configure(Cursor from, Cursor to, const CfgSet& cfg);

}  // namespace iofwd::expand
