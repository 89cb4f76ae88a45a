// The layout printer: tokens become atoms (words, operators, delimiters),
// then the atoms are laid out with one token of lookahead.
#include "pretty.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "text/printer.h"

namespace iofwd::expand {
namespace {

using text::TokenStream;
using text::view;

enum class Delimiter : uint8_t { Parenthesis, Brace, Bracket, None };

Delimiter delimiter_of(const Token& group) {
  switch (group.delimiter) {
    case IOFWD_PARENTHESIS:
      return Delimiter::Parenthesis;
    case IOFWD_BRACE:
      return Delimiter::Brace;
    case IOFWD_BRACKET:
      return Delimiter::Bracket;
    default:
      return Delimiter::None;
  }
}

enum class AtomKind { Word, Op, Open, Close };

struct Atom {
  AtomKind kind;
  std::string text;                        // words and operators
  Delimiter delimiter = Delimiter::Brace;  // Open and Close
  bool keyword = false;                    // words
  bool glued = false;                      // no space before it: joint with the previous atom
  bool empty = false;                      // Open: the group has nothing in it
};

// Keywords after which `(`, `[`, `::` and `<` are spaced as after an
// operator. `self`, `Self`, `super` and `crate` start paths, so they are
// not among them.
bool is_keyword(std::string_view w) {
  static const char* const kKeywords[] = {
      "as",     "async",  "await", "break", "const", "continue", "dyn",    "else",   "enum",
      "extern", "fn",     "for",   "if",    "impl",  "in",       "let",    "loop",   "match",
      "mod",    "move",   "mut",   "pub",   "ref",   "return",   "static", "struct", "trait",
      "type",   "unsafe", "use",   "where", "while", "yield"};
  for (const char* k : kKeywords)
    if (w == k) return true;
  return false;
}

// Operators of several characters, longest first: a run of joint punctuation
// is cut into these, so that spacing rules see `::` and `->`, not `:` and `-`.
const char* const kOps[] = {
    "<<=", ">>=", "...", "..=", "::", "->", "=>", "==", "!=", "<=", ">=", "&&",
    "||",  "+=",  "-=",  "*=",  "/=", "%=", "^=", "&=", "|=", "<<", ">>", ".."};

void push_ops(std::vector<Atom>& atoms, const std::string& run) {
  size_t i = 0;
  bool first = true;
  while (i < run.size()) {
    size_t len = 1;
    for (const char* op : kOps) {
      std::string_view o(op);
      if (run.compare(i, o.size(), o) == 0) {
        len = o.size();
        break;
      }
    }
    Atom a{AtomKind::Op, run.substr(i, len)};
    a.glued = !first;
    atoms.push_back(std::move(a));
    first = false;
    i += len;
  }
}

std::vector<Atom> atomize(const TokenStream& stream) {
  std::vector<Atom> atoms;
  struct Open {
    const Token* end;
    Delimiter delimiter;
  };
  std::vector<Open> open;
  const Token* begin = stream.tokens().data();
  const Token* end = begin + stream.tokens().size();
  auto close_finished = [&](const Token* at) {
    while (!open.empty() && open.back().end == at) {
      if (open.back().delimiter != Delimiter::None) {
        Atom a{AtomKind::Close, ""};
        a.delimiter = open.back().delimiter;
        atoms.push_back(a);
      }
      open.pop_back();
    }
  };
  for (const Token* t = begin; t != end;) {
    close_finished(t);
    const Token* level_end = open.empty() ? end : open.back().end;
    switch (t->kind) {
      case IOFWD_GROUP: {
        open.push_back(Open{t + 1 + t->size, delimiter_of(*t)});
        if (delimiter_of(*t) != Delimiter::None) {
          Atom a{AtomKind::Open, ""};
          a.delimiter = delimiter_of(*t);
          a.empty = t->size == 0;
          atoms.push_back(a);
        }
        ++t;
        break;
      }
      case IOFWD_IDENT:
      case IOFWD_LITERAL: {
        Atom a{AtomKind::Word, ""};
        if (is_literal(*t)) {
          text::append_literal_source(a.text, view(*t));
        } else {
          a.text = view(*t);
          a.keyword = is_keyword(view(*t));
        }
        atoms.push_back(std::move(a));
        ++t;
        break;
      }
      case IOFWD_PUNCT:
      default: {
        if (is_joint(*t, '\'') && t + 1 != level_end && is_ident(t[1])) {
          atoms.push_back(Atom{AtomKind::Word, "'" + std::string(view(t[1]))});
          t += 2;
          break;
        }
        std::string run(1, static_cast<char>(t->punct));
        while (t->spacing == IOFWD_JOINT && t + 1 != level_end && is_punct(t[1]) &&
               !(is_joint(t[1], '\'') && t + 2 != level_end && is_ident(t[2]))) {
          ++t;
          run += static_cast<char>(t->punct);
        }
        ++t;
        push_ops(atoms, run);
        break;
      }
    }
  }
  close_finished(end);
  return atoms;
}

// `1`, `1_000`: a literal that a `.` right after it would turn into a float.
bool is_plain_integer(std::string_view text) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  for (char ch : text)
    if (!((ch >= '0' && ch <= '9') || ch == '_')) return false;
  return true;
}

bool is_op(const Atom& a, std::string_view text) {
  return a.kind == AtomKind::Op && a.text == text;
}

// A word that is a value or a name: what a binary operator or a call follows.
bool is_name(const Atom& a) { return a.kind == AtomKind::Word && !a.keyword; }

class Layout {
 public:
  explicit Layout(std::vector<Atom> atoms) : atoms_(std::move(atoms)) {}

  std::string run() {
    for (size_t i = 0; i < atoms_.size(); ++i) place(i);
    if (!line_start_) out_ += '\n';
    return std::move(out_);
  }

 private:
  void newline() {
    if (line_start_) return;
    out_ += '\n';
    line_start_ = true;
  }

  void write(std::string_view text, bool space) {
    if (line_start_) {
      out_.append(static_cast<size_t>(indent_) * 4, ' ');
    } else if (space) {
      out_ += ' ';
    }
    out_ += text;
    line_start_ = false;
  }

  // Inside a brace group and outside the angle brackets of generics.
  bool in_brace_list() const {
    return !open_.empty() && open_.back() == Delimiter::Brace && angles_.back() == 0;
  }
  bool at_statement_level() const { return open_.empty() || open_.back() == Delimiter::Brace; }

  // Whether atom `i` is separated from the one before it by a space.
  bool space_before(size_t i) {
    const Atom& c = atoms_[i];
    if (i == 0 || c.glued) return false;
    const Atom& p = atoms_[i - 1];
    if (after_impl_generics_) return true;
    // Gluing must not make a comment (`//`, `/*`, `*/`) or a float (`1.0`
    // from `1`, `.`, `0`; `1.` from `1`, `.`).
    if (!p.text.empty() && !c.text.empty()) {
      const char last = p.text.back();
      const char first = c.text.front();
      if ((last == '/' && (first == '/' || first == '*')) || (last == '*' && first == '/'))
        return true;
    }
    if (is_op(c, ".") && p.kind == AtomKind::Word && is_plain_integer(p.text)) return true;
    if (p.kind == AtomKind::Open && p.delimiter != Delimiter::Brace) return false;
    if (c.kind == AtomKind::Close && c.delimiter != Delimiter::Brace) return false;
    if (c.kind == AtomKind::Op &&
        (c.text == "," || c.text == ";" || c.text == "." || c.text == ":"))
      return false;
    // `x?`, but `?Sized`.
    if (is_op(c, "?")) return !(is_name(p) || p.kind == AtomKind::Close);
    if (is_op(p, ".") || is_op(p, "::") || is_op(p, "#") || is_op(p, "<")) return false;
    if (p.kind == AtomKind::Op && prefix_op_) return false;
    if (c.kind == AtomKind::Op && c.text == "!") return !is_name(p);
    if (is_op(c, "::")) {
      return !(is_name(p) || is_op(p, ">") || is_op(p, "&") || is_op(p, "*") || is_op(p, "!") ||
               p.kind == AtomKind::Close);
    }
    if (c.kind == AtomKind::Open && c.delimiter == Delimiter::Parenthesis) {
      return !(is_name(p) || is_op(p, ">") || is_op(p, "!") ||
               (p.kind == AtomKind::Close && p.delimiter != Delimiter::Brace) ||
               (p.kind == AtomKind::Word && p.text == "pub"));
    }
    if (c.kind == AtomKind::Open && c.delimiter == Delimiter::Bracket) {
      return !(is_name(p) || is_op(p, "!") || is_op(p, "&") || is_op(p, "*") ||
               (p.kind == AtomKind::Close && p.delimiter != Delimiter::Brace));
    }
    if (is_op(c, "<"))
      return !(is_name(p) || (p.kind == AtomKind::Word && (p.text == "impl" || p.text == "for")));
    if (is_op(c, ">") || is_op(c, ">>")) return false;
    if (p.kind == AtomKind::Close && p.delimiter == Delimiter::Brace && is_op(c, ")")) return false;
    return true;
  }

  void place(size_t i) {
    const Atom& c = atoms_[i];
    const bool space = space_before(i);

    // After `}`, only what continues an expression stays on its line.
    if (after_brace_) {
      after_brace_ = false;
      bool continues = (c.kind == AtomKind::Op &&
                        (c.text == "," || c.text == ";" || c.text == "." || c.text == "?")) ||
                       (c.kind == AtomKind::Close && c.delimiter != Delimiter::Brace) ||
                       (c.kind == AtomKind::Word && c.text == "else");
      if (!continues) newline();
    }
    after_impl_generics_ = false;

    switch (c.kind) {
      case AtomKind::Open:
        if (c.delimiter == Delimiter::Brace) {
          if (c.empty) {
            // `{}` stays on its line; its Close atom then prints nothing.
            write("{}", space);
            skip_close_ = true;
          } else {
            write("{", space);
            ++indent_;
            newline();
          }
        } else {
          // An outer or inner attribute on a line of its own.
          bool attribute =
              c.delimiter == Delimiter::Bracket && hash_at_line_start_ &&
              (hash_index_ + 1 == i || (hash_index_ + 2 == i && is_op(atoms_[i - 1], "!")));
          write(c.delimiter == Delimiter::Parenthesis ? "(" : "[", space);
          if (attribute) attribute_depth_ = open_.size() + 1;
        }
        open_.push_back(c.delimiter);
        angles_.push_back(0);
        break;
      case AtomKind::Close:
        open_.pop_back();
        angles_.pop_back();
        if (skip_close_) {
          skip_close_ = false;
          after_brace_ = true;
          break;
        }
        if (c.delimiter == Delimiter::Brace) {
          newline();
          --indent_;
          write("}", false);
          after_brace_ = true;
        } else {
          write(c.delimiter == Delimiter::Parenthesis ? ")" : "]", space);
          if (attribute_depth_ != 0 && open_.size() + 1 == attribute_depth_) {
            attribute_depth_ = 0;
            newline();
          }
        }
        break;
      case AtomKind::Word:
        write(c.text, space);
        break;
      case AtomKind::Op:
        if (c.text == "#") {
          hash_at_line_start_ = line_start_;
          hash_index_ = i;
        }
        write(c.text, space);
        if (impl_angles_ > 0) count_angles(c.text);
        if (c.text == "<" && i > 0 && atoms_[i - 1].kind == AtomKind::Word &&
            atoms_[i - 1].text == "impl")
          impl_angles_ = 1;
        track_angles(i);
        if (c.text == ";" && at_statement_level()) newline();
        if (c.text == "," && in_brace_list()) newline();
        break;
    }
    // `&`, `*`, `-` and `!` take no space after them when nothing that has a
    // value comes before them.
    if (c.kind == AtomKind::Op) {
      const bool unary_kind = c.text == "&" || c.text == "&&" || c.text == "*" || c.text == "-" ||
                              c.text == "!" || c.text == "?";
      const Atom* p = i > 0 ? &atoms_[i - 1] : nullptr;
      const bool after_value =
          p != nullptr && !c.glued &&
          (is_name(*p) || (p->kind == AtomKind::Close && p->delimiter != Delimiter::Brace));
      prefix_op_ = unary_kind && !after_value;
    } else {
      prefix_op_ = false;
    }
  }

  // Angle brackets of generics on the current level: a `<` right after a
  // name, `::`, `impl` or `for`, or where a qualified path starts, and the
  // `>`s that close them.
  void track_angles(size_t i) {
    const std::string& op = atoms_[i].text;
    int& depth = angles_.back();
    if (op == "<") {
      ++depth;
    } else if ((op == ">" || op == ">>") && depth > 0) {
      depth = std::max(0, depth - static_cast<int>(op.size()));
    }
  }

  // Inside `impl<…>`: the `>` that closes it is followed by a space even
  // before `::`, as in `impl<R> ::std::io::Read`.
  void count_angles(const std::string& op) {
    if (op == "->" || op == "=>") return;
    for (char ch : op) {
      if (ch == '<') ++impl_angles_;
      if (ch == '>' && --impl_angles_ == 0) {
        after_impl_generics_ = true;
        return;
      }
    }
  }

  std::vector<Atom> atoms_;
  std::vector<Delimiter> open_;
  std::vector<int> angles_{0};  // per open group, and one for the top level
  std::string out_;
  int indent_ = 0;
  bool line_start_ = true;
  bool after_brace_ = false;
  bool skip_close_ = false;
  bool prefix_op_ = false;
  bool hash_at_line_start_ = false;
  size_t hash_index_ = 0;
  size_t attribute_depth_ = 0;
  int impl_angles_ = 0;
  bool after_impl_generics_ = false;
};

}  // namespace

std::string pretty_print(const TokenStream& stream) { return Layout(atomize(stream)).run(); }

}  // namespace iofwd::expand
