#include "parse/has_type_param.h"

namespace iofwd::parse {

bool HasTypeParam::check_ident(const tokens::Token& ident) const {
  for (const std::string& n : names_)
    if (ident.text == n) return true;
  return false;
}

bool HasTypeParam::visit_type(const syntax::Type& ty) const {
  // A lone identifier is answered without walking the stream.
  if (const tokens::Token* id = ty.single_ident()) return check_ident(*id);
  return visit_token_stream(ty.tokens);
}

bool HasTypeParam::visit_token_stream(tokens::Cursor from, tokens::Cursor to) const {
  // The buffer is flat, so the contents of every group at every depth lie
  // between the two positions: one loop sees them all.
  for (const tokens::Token* t = from.pos(); t != to.pos(); ++t)
    if (t->is_ident() && check_ident(*t)) return true;
  return false;
}

}  // namespace iofwd::parse
