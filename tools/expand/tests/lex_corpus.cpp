// lex_corpus: runs the engine's lexer over every `.rs` file under the paths
// it is given and lists each file it rejects with the position and message.
//
// The lexer must take any file the compiler takes, so every rejection here is
// a lexer bug (or a file the compiler rejects too, which has no place in the
// corpus). Build trees, `target` directories and hidden directories are not
// walked: what they hold is generated or not Rust of the project. Files that
// are meant not to lex (a fixture of a lexer error) are named with --except.
//
//   lex_corpus [--except FILE]... PATH...
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "text/lexer.h"
#include "text/source_map.h"

namespace fs = std::filesystem;

namespace {

bool skipped_directory(const fs::path& dir) {
  const std::string name = dir.filename().string();
  if (name == "target" || (name.size() > 1 && name[0] == '.')) return true;
  std::error_code ec;
  return fs::exists(dir / "CMakeCache.txt", ec);
}

struct Tally {
  size_t files = 0;
  std::vector<std::string> rejected;
  std::vector<fs::path> except;
};

fs::path resolved(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(p, ec);
  return ec ? p : c;
}

void lex_file(const fs::path& path, Tally& tally) {
  const fs::path c = resolved(path);
  for (const fs::path& e : tally.except)
    if (e == c) return;
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  ++tally.files;
  if (!in && !in.eof()) {
    tally.rejected.push_back(path.string() + ": cannot be read");
    return;
  }
  const std::string source = text.str();
  iofwd::text::SourceMap map;
  iofwd::text::Result<iofwd::text::TokenStream> lexed = iofwd::text::lex(source, &map);
  if (lexed) return;
  const iofwd::text::Message& m = lexed.error().first();
  std::string where = path.string();
  if (const iofwd::text::SpanData* d = map.lookup(m.start)) {
    where += ":" + std::to_string(d->start.line) + ":" + std::to_string(d->start.column);
  }
  tally.rejected.push_back(where + ": " + m.text);
}

void walk(const fs::path& root, Tally& tally) {
  std::error_code ec;
  if (fs::is_regular_file(root, ec)) {
    lex_file(root, tally);
    return;
  }
  fs::recursive_directory_iterator it(root, ec), end;
  if (ec) {
    tally.rejected.push_back(root.string() + ": cannot be walked: " + ec.message());
    return;
  }
  for (; it != end; it.increment(ec)) {
    if (ec) {
      tally.rejected.push_back(it->path().string() + ": " + ec.message());
      break;
    }
    if (it->is_directory(ec)) {
      if (skipped_directory(it->path())) it.disable_recursion_pending();
      continue;
    }
    if (it->path().extension() == ".rs" && it->is_regular_file(ec)) lex_file(it->path(), tally);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Tally tally;
  std::vector<std::string> roots;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--except" && i + 1 < argc) {
      tally.except.push_back(resolved(argv[++i]));
    } else {
      roots.push_back(arg);
    }
  }
  if (roots.empty()) {
    std::fprintf(stderr, "usage: lex_corpus [--except FILE]... PATH...\n");
    return 2;
  }
  for (const std::string& root : roots) walk(root, tally);
  for (const std::string& r : tally.rejected) std::printf("rejected: %s\n", r.c_str());
  std::printf("lexed %zu files under", tally.files);
  for (const std::string& root : roots) std::printf(" %s", root.c_str());
  std::printf(": %zu rejected\n", tally.rejected.size());
  if (tally.files == 0) {
    std::printf("no .rs file found: the corpus is missing\n");
    return 1;
  }
  return tally.rejected.empty() ? 0 : 1;
}
