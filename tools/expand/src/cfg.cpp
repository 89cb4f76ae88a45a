// Evaluating cfg predicates and rewriting an item's attribute runs: the
// item's own, each variant's, each field's. Other tokens are copied as they
// are, spans included.
#include "cfg.h"

namespace iofwd::expand {
namespace {

using text::TokenStream;
using text::view;

// Splits [from, end of level) at top-level commas.
std::vector<std::pair<Cursor, Cursor>> split_commas(Cursor c) {
  std::vector<std::pair<Cursor, Cursor>> parts;
  Cursor start = c;
  for (; !c.eof(); c = c.next()) {
    if (is_punct(*c, ',')) {
      parts.emplace_back(start, c);
      start = c.next();
    }
  }
  if (start != c) parts.emplace_back(start, c);
  return parts;
}

// The value of a predicate in [from, to); nothing when it does not parse.
std::optional<bool> evaluate(Cursor from, Cursor to, const CfgSet& cfg) {
  if (from == to || from.eof() || !is_ident(*from)) return std::nullopt;
  const std::string name(view(*from));
  Cursor next = from.next();
  if (next == to) {
    if (name == "true") return true;
    if (name == "false") return false;
    return cfg.has(name, std::nullopt);
  }
  if (is_punct(*next, '=')) {
    Cursor lit = next.next();
    if (lit == to || !is_literal(*lit) || lit.next() != to) return std::nullopt;
    std::string_view text = view(*lit);
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
    return cfg.has(name, std::string(text.substr(1, text.size() - 2)));
  }
  if (!is_group(*next, IOFWD_PARENTHESIS) || next.next() != to) return std::nullopt;
  std::vector<std::pair<Cursor, Cursor>> args = split_commas(next.inner());
  if (name == "not") {
    if (args.size() != 1) return std::nullopt;
    std::optional<bool> v = evaluate(args[0].first, args[0].second, cfg);
    if (!v) return std::nullopt;
    return !*v;
  }
  if (name != "all" && name != "any") return std::nullopt;
  bool all = name == "all";
  bool result = all;
  for (const auto& [a, b] : args) {
    std::optional<bool> v = evaluate(a, b, cfg);
    if (!v) return std::nullopt;
    result = all ? (result && *v) : (result || *v);
  }
  return result;
}

// Rewrites the outer attributes at `c` (moving `c` past them) into `out`;
// false when a `#[cfg]` among them is false.
bool configure_attributes(Cursor& c, const CfgSet& cfg, TokenStream& out) {
  bool keep = true;
  // Attributes still to look at: `#` and the bracket's contents, outermost
  // first; a cfg_attr's attributes go in front of the rest.
  struct Pending {
    Cursor hash;
    Cursor bracket;  // the bracket group (its span); contents [from, to)
    Cursor from;
    Cursor to;
  };
  std::vector<Pending> pending;
  while (!c.eof() && is_punct(*c, '#')) {
    Cursor bracket = c.next();
    if (bracket.eof() || !is_group(*bracket, IOFWD_BRACKET)) break;
    Cursor inner = bracket.inner();
    pending.push_back(Pending{c, bracket, inner, Cursor(inner.end(), inner.end())});
    c = bracket.next();
  }
  for (size_t i = 0; i < pending.size(); ++i) {
    const Pending p = pending[i];
    Cursor name = p.from;
    Cursor args = name == p.to ? name : name.next();
    const bool call =
        name != p.to && args != p.to && is_group(*args, IOFWD_PARENTHESIS) && args.next() == p.to;
    if (call && is_ident(*name, "cfg_attr")) {
      std::vector<std::pair<Cursor, Cursor>> parts = split_commas(args.inner());
      std::optional<bool> v =
          parts.size() >= 1 ? evaluate(parts[0].first, parts[0].second, cfg) : std::nullopt;
      if (v) {
        if (*v) {
          std::vector<Pending> expanded;
          for (size_t k = 1; k < parts.size(); ++k)
            expanded.push_back(Pending{p.hash, p.bracket, parts[k].first, parts[k].second});
          pending.insert(pending.begin() + static_cast<long>(i) + 1, expanded.begin(),
                         expanded.end());
        }
        continue;
      }
    }
    if (call && is_ident(*name, "cfg")) {
      Cursor inner = args.inner();
      std::optional<bool> v = evaluate(inner, Cursor(inner.end(), inner.end()), cfg);
      if (v && !*v) keep = false;
    }
    out.push_raw(*p.hash);
    size_t g = out.open_group(IOFWD_BRACKET, p.bracket->span);
    out.append(p.from.until(p.to));
    out.close_group(g);
  }
  return keep;
}

// The comma-separated entries of a group's contents (variants, fields),
// each with its attributes configured; entries whose cfg is false are left
// out with their comma. `depth` 1 also configures each entry's own fields.
void configure_list(Cursor c, const CfgSet& cfg, TokenStream& out, int depth) {
  while (!c.eof()) {
    TokenStream entry;
    bool keep = configure_attributes(c, cfg, entry);
    for (; !c.eof() && !is_punct(*c, ','); c = c.next()) {
      if (depth > 0 && (is_group(*c, IOFWD_PARENTHESIS) || is_group(*c, IOFWD_BRACE))) {
        size_t g = entry.open_group(static_cast<iofwd_delimiter>(c->delimiter), c->span);
        configure_list(c.inner(), cfg, entry, depth - 1);
        entry.close_group(g);
      } else {
        entry.append(c.until(c.next()));
      }
    }
    if (!c.eof()) {
      entry.append(c.until(c.next()));
      c = c.next();
    }
    if (keep) out.append(entry);
  }
}

}  // namespace

CfgSet CfgSet::host() {
  CfgSet s;
#if defined(__unix__)
  s.add("unix");
  s.add("target_family=\"unix\"");
#endif
#if defined(_WIN32)
  s.add("windows");
  s.add("target_family=\"windows\"");
#endif
#if defined(__linux__)
  s.add("target_os=\"linux\"");
#endif
#if defined(__x86_64__)
  s.add("target_arch=\"x86_64\"");
#elif defined(__aarch64__)
  s.add("target_arch=\"aarch64\"");
#endif
#if defined(__GLIBC__)
  s.add("target_env=\"gnu\"");
#endif
  s.add(sizeof(void*) == 8 ? "target_pointer_width=\"64\"" : "target_pointer_width=\"32\"");
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  s.add("target_endian=\"big\"");
#else
  s.add("target_endian=\"little\"");
#endif
  s.add("panic=\"unwind\"");
  s.add("debug_assertions");
  return s;
}

bool CfgSet::add(const std::string& option) {
  size_t eq = option.find('=');
  if (eq == std::string::npos) {
    if (option.empty()) return false;
    set_.emplace_back(option, std::nullopt);
    return true;
  }
  std::string value = option.substr(eq + 1);
  if (eq == 0 || value.size() < 2 || value.front() != '"' || value.back() != '"') return false;
  set_.emplace_back(option.substr(0, eq), value.substr(1, value.size() - 2));
  return true;
}

bool CfgSet::has(const std::string& name, const std::optional<std::string>& value) const {
  for (const auto& [n, v] : set_)
    if (n == name && v == value) return true;
  return false;
}

std::optional<TokenStream> configure(Cursor from, Cursor to, const CfgSet& cfg) {
  TokenStream out;
  Cursor c = from;
  if (!configure_attributes(c, cfg, out)) return std::nullopt;
  for (; c != to && !c.eof(); c = c.next()) {
    // The body: variants (and their fields), or a struct's fields.
    if (is_group(*c, IOFWD_BRACE) || is_group(*c, IOFWD_PARENTHESIS)) {
      Cursor after = c.next();
      bool body = after == to || is_punct(*after, ';') || is_ident(*after, "where");
      if (body) {
        const bool is_enum_body = is_group(*c, IOFWD_BRACE);
        size_t g = out.open_group(static_cast<iofwd_delimiter>(c->delimiter), c->span);
        configure_list(c.inner(), cfg, out, is_enum_body ? 1 : 0);
        out.close_group(g);
        continue;
      }
    }
    out.append(c.until(c.next()));
  }
  return out;
}

}  // namespace iofwd::expand
