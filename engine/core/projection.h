// The pin projection of an enum that `#[io_forward::pinned]` marked, and the
// guards that make it sound: written by the one derive the marker names,
// from the enum as the derives see it (after `cfg` stripping and after every
// attribute macro above them), and used by every derive that reads the
// marker.
#pragma once

#include "crate_path.h"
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

// How a derive that reads the marker begins, the same for every such
// derive (the async ones and trait forwarding's): kSilent when it must write
// nothing, since `#[io_forward::pinned]` reports a problem of its own;
// kFailed with `error` set (the attribute misplaced, a malformed
// `#[io_forward(…)]`, or a marked enum that cannot be projected); else
// kReady, with `paths` read and, on a marked enum, the projection and its
// guards written when the derive is the one the marker names (`name`).
enum Start : uint8_t { kReady, kSilent, kFailed };

Start start_reader(Derive* d, const ast::EnumData& data, const char* name,
                   crate_path::CratePaths* paths, Error* error);

}  // namespace iofwd::projection
