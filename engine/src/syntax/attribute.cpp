#include "syntax/attribute.h"

namespace iofwd::syntax {

Result<Attribute> Attribute::parse(ParseStream& ps) {
  if (!ps.peek_punct('#')) return ps.expected("`#`");
  const Token* group = ps.peek(1);
  if (group == nullptr || !group->is_group(Delimiter::Bracket)) {
    ParseStream after = ps;
    after.bump();
    return after.expected("`[`");
  }
  Attribute attr;
  ps.take(attr.tokens, 2);
  return attr;
}

Result<std::vector<Attribute>> parse_outer_attributes(ParseStream& ps) {
  std::vector<Attribute> attrs;
  while (ps.peek_punct('#')) {
    IOFWD_TRY(attr, Attribute::parse(ps));
    attrs.push_back(std::move(attr));
  }
  return attrs;
}

void print_attributes(const std::vector<Attribute>& attrs, TokenStream& out) {
  for (const Attribute& a : attrs) a.print(out);
}

namespace {

// `pub`, alone or restricted, at the current tree; nothing when absent.
TokenStream parse_pub(ParseStream& ps) {
  TokenStream tokens;
  if (!ps.peek_ident("pub")) return tokens;
  ps.take(tokens);
  if (!ps.peek_group(Delimiter::Parenthesis)) return tokens;
  ParseStream inner = ps.inner();
  bool restricted = false;
  if (inner.peek_ident("crate") || inner.peek_ident("self") || inner.peek_ident("super")) {
    inner.bump();
    restricted = inner.eof();
  } else if (inner.peek_ident("in")) {
    restricted = true;
  }
  if (restricted) ps.take(tokens);
  return tokens;
}

}  // namespace

Visibility Visibility::parse(ParseStream& ps) {
  Visibility vis;
  if (!ps.peek_group(Delimiter::None)) {
    vis.tokens = parse_pub(ps);
    return vis;
  }
  // Each macro that hands a `$v:vis` on may wrap it once more; a loop walks
  // down groups that hold nothing but the next, at any depth.
  ParseStream inner = ps.inner();
  while (inner.peek_group(Delimiter::None) && inner.cursor().next().eof()) inner = inner.inner();
  // An empty group is an inherited visibility; one holding anything but a
  // visibility (a `$t:ty` field type) is not ours.
  if (inner.eof() || (!parse_pub(inner).empty() && inner.eof())) ps.take(vis.tokens);
  return vis;
}

}  // namespace iofwd::syntax
