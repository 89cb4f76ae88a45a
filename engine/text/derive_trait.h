// The text entry point, iofwd_derive_trait (declared in io_forward/abi.h), and
// the check it makes of every method before forwarding it, which the tests of
// the compile-time tables apply to the four I/O traits too.
#pragma once

#include <string>

#include "text/item_trait.h"

namespace iofwd::syntax {

// Why `method` (a kTraitFn item) cannot be forwarded, as the abort message
// says it; empty when it can. In order: a default body; no receiver first;
// a receiver type other than `Self`, `&Self`, `&mut Self`, `&'a Self` or
// `&'a mut Self`; a receiver after the first input; an argument pattern that
// is not also an expression, since the forwarded call passes it on verbatim.
std::string forwarding_problem(const TraitItem& method);

}  // namespace iofwd::syntax
