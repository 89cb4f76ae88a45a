// rustfmt as a child process: the expander's output text in on its standard
// input, the formatted text out of its standard output.
#pragma once

#include <optional>
#include <string>

namespace iofwd::expand {

// Runs `rustfmt --edition 2021` from PATH on `text`. Nothing when it cannot
// be started, fails, or prints nothing; what it prints on its standard error
// is dropped, as the expander then lays the text out itself.
std::optional<std::string> run_rustfmt(const std::string& text);

}  // namespace iofwd::expand
