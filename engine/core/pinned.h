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

// What a derive that reads the marker does about `#[io_forward::pinned]`
// where the item's attributes show it did not mark the item.
enum Placement : uint8_t {
  kProceed,  // nothing to do about it: the item is marked, or not meant to be
  // Write nothing: the attribute reports a problem of its own, which is the
  // one to see. It refused the item and left a note saying so, or it stands
  // below this derive with no reader below it either.
  kSilent,
  // It stands below this derive, above another reader that it marks the
  // item for: `error` says it belongs above this one too.
  kMisplaced,
};

Placement placement(Range attrs, Error* error);

}  // namespace iofwd::pinned
