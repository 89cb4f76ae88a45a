// The pin projection of an enum that `#[io_forward::pinned]` marked, and the
// guards that make it sound: written by the one derive the marker names,
// from the enum as the derives see it (after `cfg` stripping and after every
// attribute macro above them), and used by every derive that reads the
// marker.
#pragma once

#include "derive.h"

namespace iofwd::projection {

// The name of the projection method written on the enum.
inline constexpr char kProjectMethod[] = "__io_forward_project";

// The identifier of the hidden projection enum for the enum named `ident`:
// `__IoForwardProjection` and the name, without a raw identifier's `r#`. A
// token in the derive's arena, on the call site; null without memory.
const Token* projection_ident(Derive* d, const Token& ident);

// Whether a marked enum can be projected: not packed, no `Self` where the
// projection would read it as itself, and no identifier of the input naming
// what the projection writes. False with `error` set for the first problem.
bool check(Derive* d, const ast::EnumData& data, Error* error);

// Writes, into `d->out`, the projection enum, the projection method (the
// only `unsafe`), the enum's one `Unpin` impl and the guard against a `Drop`
// impl. `check` must have passed.
void write(Derive* d, const ast::EnumData& data);

}  // namespace iofwd::projection
