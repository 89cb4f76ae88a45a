// `#[io_forward::pinned]`: the attribute that lets the async derives project
// a pinned enum to its active variant's value, and the guards that make the
// projection sound.
//
// The attribute owns everything that must exist once per enum: an `Unpin`
// impl that holds only when every wrapped type is `Unpin`, an impl that
// conflicts with any `Drop` impl of the enum, and the one `unsafe` projection
// (`__io_forward_project`, returning a hidden enum of pinned references).
// It marks the enum with `#[io_forward(pinned)]`; an async derive that reads
// the marker calls the projection instead of unpinning the enum, so the
// derives themselves hold no `unsafe`, and a marker written without the
// attribute names a projection that does not exist and fails to compile.
#pragma once

#include "derive.h"

namespace iofwd::pinned {

// The name of the projection method the attribute writes on the enum.
inline constexpr char kProjectMethod[] = "__io_forward_project";

// The identifier of the hidden projection enum for the enum named `ident`:
// `__IoForwardProjection` and the name, without a raw identifier's `r#`. A
// token in the derive's arena, on the call site; null without memory.
const Token* projection_ident(Derive* d, const Token& ident);

}  // namespace iofwd::pinned
