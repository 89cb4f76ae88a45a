// The async I/O derives' step: the crate paths they fill in and the bound
// they add.
#include "async_traits.h"

#include "crate_path.h"
#include "derives.h"
#include "projection.h"

namespace iofwd::async_traits {
namespace {

// The crates' own paths, for an enum that names none.
constexpr auto kTokio = IOFWD_FIXED_TOKENS("::tokio");
constexpr auto kFuturesIo = IOFWD_FIXED_TOKENS("::futures_io");
// Every wrapped type must be `Unpin`: pinned methods unpin the enum with
// `Pin::get_mut` and pin the wrapped value with `Pin::new`.
constexpr auto kUnpin = IOFWD_FIXED_TOKENS("::std::marker::Unpin");

}  // namespace

void expand(Derive* d, const ast::EnumData& data, const void* context) {
  const derives::Row& row = *static_cast<const derives::Row*>(context);
  Error error{Str{"", 0}, 0, 0};
  crate_path::CratePaths paths;
  switch (projection::start_reader(d, data, row.name, &paths, &error)) {
    case projection::kSilent:
      return;
    case projection::kFailed:
      detail::to_compile_error(d, error);
      return;
    case projection::kReady:
      break;
  }
  const crate_path::AsyncFamily family =
      row.family == derives::kTokio ? crate_path::kTokioFamily : crate_path::kFuturesIoFamily;
  Range crate = paths.paths[family];
  if (is_empty(crate))
    crate = family == crate_path::kTokioFamily ? fixed::range(kTokio) : fixed::range(kFuturesIo);
  parse::FixedTrait trait = row.trait;
  trait.holes = &crate;
  trait.n_holes = 1;
  // Marked by `#[io_forward::pinned]`: the projection reaches the wrapped
  // values pinned, and the enum's `Unpin` is the guards' business.
  if (paths.pinned_by != nullptr) {
    trait.projection = projection::projection_ident(d, *data.ident);
    if (trait.projection == nullptr) return;  // reported as out of memory
  } else {
    trait.extra_bound = fixed::range(kUnpin);
  }
  parse::derive_fixed(d, data, &trait);
}

}  // namespace iofwd::async_traits
