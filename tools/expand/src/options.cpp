// Command-line parsing: `--flag VALUE` and `--flag=VALUE`, `--` before a
// file name that starts with `-`, at most one input.
#include "options.h"

#include <optional>

namespace iofwd::expand {

// The derive names come from trait_names(), which the error for an unknown `--derive` value uses
// too, so both messages list the same names.
std::string usage() {
  const std::string names = trait_names();
  return "Usage: io-forward-expand [OPTIONS] [FILE]\n"
         "\n"
         "Prints what the io-forward derives generate for every enum in FILE, a Rust\n"
         "source file, that carries #[derive(...)] naming " +
         names +
         "\n"
         "(a bare name or a path ending in one). Reads standard input when FILE is `-`\n"
         "or missing. Unfit enums get the compile error the derives give, in the\n"
         "compiler's format, on standard error.\n"
         "\n"
         "Options:\n"
         "  --derive NAME   expand only the derive NAME: " +
         names +
         "\n"
         "                  (may be given more than once)\n"
         "  --item NAME     expand only the enum called NAME (may be given more than once)\n"
         "  --cfg OPTION    set a cfg option, NAME or NAME=\"VALUE\", as rustc's --cfg does\n"
         "                  (may be given more than once); the host's target options and\n"
         "                  debug_assertions are set, as in a `cargo build`\n"
         "  --no-rustfmt    lay the output out with the built-in printer; without it,\n"
         "                  `rustfmt --edition 2021` formats it when rustfmt is on PATH\n"
         "  -h, --help      print this help\n"
         "  -V, --version   print the version\n"
         "\n"
         "Exit status: 0 when everything expanded, 1 when an error was reported,\n"
         "2 on a usage error or an unreadable file.\n";
}

// Goes through the arguments once, left to right, and stops at the first error. The options read
// up to that point stay in the result, so a caller has to test `error` before using them; main
// does so even before it looks at `help`.
ParsedOptions parse_options(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  Options& o = parsed.options;
  bool have_input = false;
  bool only_files = false;
  // Returns a copy of `parsed` with the error set, so that a failing branch can stop the parse
  // with a single `return fail(...)`.
  auto fail = [&](std::string message) {
    parsed.error = std::move(message);
    return parsed;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty argument counts as a file name, and testing for it first keeps `arg[0]` valid. Once
    // `--` has been seen, everything lands here, including a second `--`.
    if (only_files || arg == "-" || arg.empty() || arg[0] != '-') {
      // A separate flag is needed because `o.input` starts out as "-": comparing against that
      // default would miss an explicit `-` followed by a file.
      if (have_input) return fail("more than one input file: `" + o.input + "` and `" + arg + "`");
      o.input = arg;
      have_input = true;
      continue;
    }
    if (arg == "--") {
      only_files = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      o.help = true;
      continue;
    }
    if (arg == "-V" || arg == "--version") {
      o.version = true;
      continue;
    }
    if (arg == "--no-rustfmt") {
      o.rustfmt = false;
      continue;
    }
    // Options that take a value, as the next argument or after `=`.
    std::string name = arg;
    // Stays unset when there is no `=`, which keeps `--item` (take the next argument) apart from
    // `--item=` (an empty value).
    std::optional<std::string> value;
    // Only the first `=` splits, so `--cfg=feature="x"` gives the name `--cfg` and the value
    // `feature="x"`.
    size_t eq = arg.find('=');
    if (eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    // Checked before a value is fetched, so an unknown option in last place is reported as
    // unknown, not as lacking a value. Flags that take no value end up here when written with one,
    // as in `--help=x`.
    if (name != "--derive" && name != "--item" && name != "--cfg")
      return fail("unknown option `" + arg + "`");
    if (!value) {
      if (i + 1 == args.size()) return fail("`" + name + "` needs a value");
      // The next argument is taken whatever it looks like: `--item --derive` asks for an item
      // called `--derive`.
      value = args[++i];
    }
    if (name == "--derive") {
      std::optional<Trait> trait = trait_named(*value);
      if (!trait) {
        return fail("unknown derive `" + *value + "` for `--derive`: expected " + trait_names());
      }
      o.derives.push_back(*trait);
    } else if (name == "--cfg") {
      // A scratch set, used only to test the syntax. The text itself is stored, and run() adds it
      // to the host's set later without looking at the result, so a malformed option has to be
      // caught here.
      CfgSet check;
      if (!check.add(*value))
        return fail("malformed `--cfg " + *value + "`: expected NAME or NAME=\"VALUE\"");
      o.cfgs.push_back(*value);
    } else {
      if (value->empty()) return fail("`--item` needs a name");
      o.items.push_back(*value);
    }
  }
  return parsed;
}

}  // namespace iofwd::expand
