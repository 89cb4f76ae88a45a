// The C++ side of the C ABI: flattened host streams to TokenStreams and back,
// with every exception stopped here.
#pragma once

#include <functional>

#include "io_forward/bridge.h"
#include "lib/parse_input.h"

namespace iofwd::bridge {

// Converts `input`, runs parse_input with `step`, and fills `out` with the
// resulting tokens, or with an abort message when anything was thrown (an
// engine abort, a malformed input array, even bad_alloc). Never throws.
void run_derive(const iofwd_stream* input, const detail::ExpansionStep& step,
                iofwd_output* out) noexcept;

// The same for an entry point with arguments beyond the input: `prepare` checks
// them and makes the step inside the same guard, before the input is read, so
// that a bad argument aborts the derive like any other fault.
void run_derive(const iofwd_stream* input, const std::function<detail::ExpansionStep()>& prepare,
                iofwd_output* out) noexcept;

}  // namespace iofwd::bridge
