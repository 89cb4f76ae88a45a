// `#[io_forward(tokio = "path", futures_io = "path")]`: the paths under which
// the user's crate reaches tokio and futures-io, for a renamed or re-exported
// dependency.
//
// The async derives name their traits by absolute paths (`::tokio::io::…`),
// which resolve only when the user's crate depends on the crate under its
// own name. The attribute replaces that root; its tokens carry the string's
// span, and so does the path that goes on from it (buf_expand), so a path
// that leads nowhere, or to no such trait, is the compiler's error at the
// string.
#pragma once

#include "derive.h"

namespace iofwd::crate_path {

enum AsyncFamily { kTokioFamily, kFuturesIoFamily, kAsyncFamilies };

struct CratePaths {
  // The path each key gave, as tokens in the derive's arena; empty when the
  // key was not given.
  Range paths[kAsyncFamilies];
  // `__pinned(Name)`, the marker `#[io_forward::pinned]` leaves: the derive
  // named `Name` writes the projection, and every derive that reads the
  // marker forwards through it. Null when the enum is not marked.
  const Token* pinned_by;
};

// Reads every `#[io_forward(…)]` of the enum, checking both keys whatever
// the derive, so that every async derive on the enum reports a malformed
// attribute the same way. Also rejects the attribute on a variant or a
// field. False with `error` set for the first problem.
bool read_crate_paths(Derive* d, const ast::EnumData& data, CratePaths* out, Error* error);

}  // namespace iofwd::crate_path
