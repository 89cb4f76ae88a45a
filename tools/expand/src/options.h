// The expander's command line.
#pragma once

#include <string>
#include <vector>

#include "find_items.h"

namespace iofwd::expand {

struct Options {
  std::string input = "-";         // a path, or "-" for standard input
  std::vector<Trait> derives;      // only these derives; all when empty
  std::vector<std::string> items;  // only the items with these names; all when empty
  std::vector<std::string> cfgs;   // `--cfg` specs, beyond the host's
  bool rustfmt = true;
  bool help = false;
  bool version = false;
};

struct ParsedOptions {
  Options options;
  std::string error;  // set on a usage error
};

// Parses the arguments after the program name.
ParsedOptions parse_options(const std::vector<std::string>& args);

// The text of --help.
std::string usage();

}  // namespace iofwd::expand
