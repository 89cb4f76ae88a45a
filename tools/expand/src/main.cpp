// io-forward-expand: shows what the io-forward derives generate for the enums
// of a Rust source file, without a compiler.
//
// The file is lexed by the engine's own lexer with a SourceMap; each derive
// gets the token stream the compiler would hand it and runs through the same
// C entry point as inside the compiler. Impls go to standard output, formatted
// by rustfmt when it can be run, else by the built-in printer; compile errors
// go to standard error in the compiler's layout.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "diagnostics.h"
#include "find_items.h"
#include "options.h"
#include "pretty.h"
#include "run_derive.h"
#include "rustfmt.h"
#include "text/lexer.h"
#include "text/printer.h"
#include "token_compare.h"

#ifndef IOFWD_VERSION
#error "IOFWD_VERSION must be defined by the build"
#endif

namespace iofwd::expand {
namespace {

constexpr int kExpanded = 0;
constexpr int kReported = 1;
constexpr int kUsageError = 2;

constexpr const char* kProgram = "io-forward-expand";

bool read_all(std::FILE* f, std::string& out) {
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  return !std::ferror(f);
}

// The whole input, read once; nothing (after a message) when it cannot be read.
bool read_input(const std::string& path, std::string& text) {
  if (path == "-") {
    if (read_all(stdin, text)) return true;
    std::fprintf(stderr, "%s: cannot read standard input: %s\n", kProgram, std::strerror(errno));
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    std::fprintf(stderr, "%s: cannot read `%s`: %s\n", kProgram, path.c_str(),
                 std::strerror(errno));
    return false;
  }
  bool ok = read_all(f, text);
  int error = errno;
  std::fclose(f);
  if (!ok) {
    std::fprintf(stderr, "%s: cannot read `%s`: %s\n", kProgram, path.c_str(),
                 std::strerror(error));
  }
  return ok;
}

std::string_view unraw(std::string_view name) {
  return name.substr(0, 2) == "r#" ? name.substr(2) : name;
}

bool wanted(const Options& o, const Item& item) {
  if (o.items.empty()) return true;
  return std::any_of(o.items.begin(), o.items.end(),
                     [&](const std::string& n) { return unraw(n) == unraw(item.name); });
}

bool wanted(const Options& o, Trait trait) {
  return o.derives.empty() ||
         std::find(o.derives.begin(), o.derives.end(), trait) != o.derives.end();
}

// One derive's impls, under a comment that says what they are.
struct Chunk {
  std::string header;
  text::TokenStream tokens;
};

// Each chunk's header line, then its tokens as rustfmt or the built-in
// printer lays them out; chunks are separated by an empty line.
std::string format(const std::vector<Chunk>& chunks, bool use_rustfmt) {
  if (use_rustfmt) {
    std::string plain;
    text::TokenStream all;
    for (const Chunk& c : chunks) {
      if (!plain.empty()) plain += "\n";
      plain += c.header + "\n" + text::print(c.tokens) + "\n";
      all.append(c.tokens);
    }
    std::optional<std::string> formatted = run_rustfmt(plain);
    // rustfmt may drop or add a trailing comma; any other change to the
    // tokens would misstate what the derives generate.
    if (formatted) {
      text::Result<text::TokenStream> relexed = text::lex(*formatted);
      CompareOptions options;
      options.ignore_trailing_commas = true;
      if (relexed && compare_tokens(all, *relexed, options).same) return *formatted;
    }
  }
  std::string out;
  for (const Chunk& c : chunks) {
    if (!out.empty()) out += "\n";
    out += c.header + "\n" + pretty_print(c.tokens);
  }
  return out;
}

int run(const Options& o) {
  std::string source;
  if (!read_input(o.input, source)) return kUsageError;
  SourceFile file{o.input == "-" ? "<stdin>" : o.input, source, nullptr};
  text::SourceMap map;
  file.map = &map;

  text::Result<text::TokenStream> lexed = text::lex(source, &map);
  if (!lexed) {
    for (const text::Message& m : lexed.error().messages())
      std::fputs(render(file, Diagnostic{m.text, m.start, m.end, ""}).c_str(), stderr);
    return kReported;
  }

  std::vector<Chunk> chunks;
  std::string errors;
  // The compiler shows an error repeated at the same place once.
  std::set<std::tuple<std::string, uint32_t, uint32_t, std::string>> seen;
  bool any_error = false;
  bool any_item = false;
  CfgSet cfg = CfgSet::host();
  for (const std::string& option : o.cfgs) cfg.add(option);
  for (const Item& item : find_items(*lexed, cfg)) {
    if (!wanted(o, item)) continue;
    for (const DeriveCall& call : item.derives) {
      if (!wanted(o, call.trait)) continue;
      any_item = true;
      Expansion e = run_derive(call, cfg);
      for (const Diagnostic& d : e.errors) {
        any_error = true;
        if (seen.emplace(d.message, d.start, d.end, d.help).second) errors += render(file, d);
      }
      if (!e.tokens.empty()) {
        const text::SpanData* at = map.lookup(item.name_span);
        std::string line = at ? std::to_string(at->start.line) : "?";
        chunks.push_back(Chunk{"// " + call.path + " for " + item.name + " (line " + line + ")",
                               std::move(e.tokens)});
      }
    }
  }

  if (!chunks.empty()) std::fputs(format(chunks, o.rustfmt).c_str(), stdout);
  std::fputs(errors.c_str(), stderr);
  if (!any_item) {
    bool filtered = !o.items.empty() || !o.derives.empty();
    std::string what = "no enum";
    for (size_t i = 0; i < o.items.size(); ++i)
      what += (i == 0 ? " called `" : "` or `") + o.items[i];
    if (!o.items.empty()) what += "`";
    what += " derives ";
    if (o.derives.empty()) what += trait_names();
    for (size_t i = 0; i < o.derives.size(); ++i)
      what += std::string(i == 0 ? "" : " or ") + trait_name(o.derives[i]);
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, file.name.c_str(), what.c_str());
    // Asking for an item that is not there is an error; a file without any
    // is just a file without any.
    return filtered ? kReported : kExpanded;
  }
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "%s: cannot write the output: %s\n", kProgram, std::strerror(errno));
    return kReported;
  }
  return any_error ? kReported : kExpanded;
}

}  // namespace
}  // namespace iofwd::expand

int main(int argc, char** argv) {
  using namespace iofwd::expand;
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  ParsedOptions parsed = parse_options(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s: %s\nTry `%s --help` for more information.\n", kProgram,
                 parsed.error.c_str(), kProgram);
    return kUsageError;
  }
  if (parsed.options.help) {
    std::fputs(usage().c_str(), stdout);
    return kExpanded;
  }
  if (parsed.options.version) {
    std::printf("%s %s\n", kProgram, IOFWD_VERSION);
    return kExpanded;
  }
  try {
    return run(parsed.options);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", kProgram);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: internal error: %s\n", kProgram, e.what());
  }
  return kReported;
}
