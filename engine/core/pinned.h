// `#[io_forward::pinned]`: the attribute that marks an enum for its derives
// to forward pinned, and what the derives read of it.
//
// The attribute itself writes no code. It puts the marker
// `#[io_forward(__pinned(Name))]` on the enum, naming the first derive of its
// `#[derive]` lists that reads the marker; that derive writes the projection
// and its guards (projection.h) from the enum as the derives receive it, so
// that they describe the enum the compiler compiles, after `cfg` stripping
// and after any attribute macro below this one. Every derive that reads the
// marker then forwards pinned methods through the projection, and holds no
// `unsafe` of its own.
#pragma once

#include "derive.h"

namespace iofwd::pinned {

// Whether `name` is the name of a derive that reads the marker, and so may
// be the one it names.
bool reads_marker(const Token& name);

// Whether a derive that reads the marker must write nothing for an item
// with these attributes, because `#[io_forward::pinned]` reports a problem
// of its own: it stands below the derive, where it cannot mark the item, or
// it refused the item and left a note saying so. The item is not compiled,
// and the attribute's error is the only one.
bool derive_stays_silent(Range attrs);

}  // namespace iofwd::pinned
