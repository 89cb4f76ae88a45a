// Runs every kind of derive invocation many times through the C ABI alone, for
// valgrind to show that no invocation leaks: impls, compile errors, malformed
// token arrays and engine aborts, each freed with iofwd_output_free, through
// the std, async and trait entry points. Checks just enough of each result to
// know that the intended path ran.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host_arrays.h"
#include "io_forward/abi.h"

namespace {

using Host = iofwd::testing::HostArrays;

// `enum E<T> where T: Clone { A(Vec<u8>), B(T) }`, after what `h` holds.
void push_generic_enum(Host& h) {
  h.ident("enum").ident("E").punct('<').ident("T").punct('>');
  h.ident("where").ident("T").punct(':').ident("Clone");
  h.open_group(IOFWD_BRACE);
  h.ident("A").open_group(IOFWD_PARENTHESIS).ident("Vec").punct('<').ident("u8").punct('>');
  h.close_group().punct(',');
  h.ident("B").open_group(IOFWD_PARENTHESIS).ident("T").close_group();
  h.close_group();
}

Host generic_enum() {
  Host h;
  push_generic_enum(h);
  return h;
}

// `#[io_forward(…)]` with `contents` written by `fill`, then the generic enum.
template <class Fill>
Host with_attribute(Fill fill) {
  Host h;
  h.punct('#').open_group(IOFWD_BRACKET).ident("io_forward").open_group(IOFWD_PARENTHESIS);
  fill(h);
  h.close_group().close_group();
  push_generic_enum(h);
  return h;
}

Host crate_paths() {
  return with_attribute([](Host& h) {
    h.ident("tokio").punct('=').literal("\"crate::reexports::tokio\"").punct(',');
    h.ident("futures_io").punct('=').literal("r\"::reexports::futures_io\"");
  });
}

// A key whose value is no string: a compile error.
Host malformed_attribute() {
  return with_attribute([](Host& h) { h.ident("tokio").punct('=').literal("1"); });
}

// `enum U { A, B(u8) }`: an enum that does not fit, a compile error.
Host unit_variant() {
  Host h;
  h.ident("enum").ident("U").open_group(IOFWD_BRACE).ident("A").punct(',');
  h.ident("B").open_group(IOFWD_PARENTHESIS).ident("u8").close_group();
  h.close_group();
  return h;
}

// `struct S(u8);`: a compile error.
Host not_an_enum() {
  Host h;
  h.ident("struct").ident("S").open_group(IOFWD_PARENTHESIS).ident("u8").close_group();
  h.punct(';');
  return h;
}

// A group that claims more entries than the array has: an abort.
Host overrunning_group() {
  Host h = generic_enum();
  h.tokens[2].kind = IOFWD_GROUP;
  h.tokens[2].size = 1000;
  return h;
}

enum class Expect { Impl, Error, Abort };

int failures = 0;

void judge(const char* what, const iofwd_output& out, Expect expect) {
  const bool aborted = out.abort_message != nullptr;
  const bool error = !aborted && out.len == 9 && out.tokens[5].kind == IOFWD_IDENT;
  const Expect got = aborted ? Expect::Abort : error ? Expect::Error : Expect::Impl;
  if (got != expect) {
    std::fprintf(stderr, "abi_driver: %s gave another kind of result\n", what);
    ++failures;
  }
}

// Whether the output holds the identifier `text`.
bool mentions(const iofwd_output& out, const char* text) {
  for (size_t i = 0; i < out.len; ++i)
    if (out.tokens[i].kind == IOFWD_IDENT && out.tokens[i].text_len == std::strlen(text) &&
        std::memcmp(out.tokens[i].text, text, out.tokens[i].text_len) == 0)
      return true;
  return false;
}

// The derives of io_forward/derives.def, whether each reads the async
// families' `#[io_forward(…)]`, and whether it exists on one platform (its
// impl then comes with an error for the others).
struct Derive {
  uint32_t which;
  bool is_async;
  bool one_platform;
};
const Derive kDerives[] = {
#define IOFWD_DERIVE(id, name, fn, family, cfg, ...) \
  {IOFWD_DERIVE_##id, std::strcmp(#family, "STD") != 0, sizeof(cfg) > 1},
#include "io_forward/derives.def"
#undef IOFWD_DERIVE
};

// One derive; `named`, when given, is an identifier its impl must hold.
void run(const char* what, uint32_t which, const Host& h, Expect expect,
         const char* named = nullptr) {
  iofwd_output out{};
  iofwd_derive(which, h.tokens.data(), h.tokens.size(), &out);
  judge(what, out, expect);
  if (named != nullptr && out.abort_message == nullptr && !mentions(out, named)) {
    std::fprintf(stderr, "abi_driver: %s does not name `%s`\n", what, named);
    ++failures;
  }
  iofwd_output_free(&out);
}

void run_trait(const char* what, const Host& h, const char* definition, Expect expect) {
  const char* path = "crate::Tr";
  const char* names[] = {"Item"};
  const size_t lens[] = {4};
  iofwd_output out{};
  iofwd_derive_trait(h.tokens.data(), h.tokens.size(), path, std::strlen(path), definition,
                     std::strlen(definition), names, lens, 1, &out);
  judge(what, out, expect);
  iofwd_output_free(&out);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 100;
  const Host ok = generic_enum();
  const Host bad = not_an_enum();
  const Host broken = overrunning_group();
  const Host unfit = unit_variant();
  const Host paths = crate_paths();
  const Host malformed = malformed_attribute();
  for (int round = 0; round < rounds; ++round) {
    for (const Derive& d : kDerives) {
      if (!d.is_async) {
        run("a generic enum", d.which, ok, Expect::Impl,
            d.one_platform ? "compile_error" : nullptr);
        run("a struct", d.which, bad, Expect::Error);
        run("an overrunning group", d.which, broken, Expect::Abort);
        continue;
      }
      run("an async derive of a generic enum", d.which, ok, Expect::Impl);
      run("an async derive of a struct", d.which, bad, Expect::Error);
      run("an async derive of a unit variant", d.which, unfit, Expect::Error);
      run("an async derive through an overrunning group", d.which, broken, Expect::Abort);
      run("an async derive with a malformed attribute", d.which, malformed, Expect::Error);
      run("an async derive with crate paths", d.which, paths, Expect::Impl, "reexports");
    }
    run("a derive of no such number", IOFWD_DERIVE_COUNT, ok, Expect::Abort);
    run("a derive of no such number", UINT32_MAX, ok, Expect::Abort);
    run_trait("a generic trait", ok, "trait Tr<U> { type Out; fn f(&self, u: U) -> Self::Out; }",
              Expect::Impl);
    run_trait("a method with a body", ok, "trait Tr { fn f(&self) {} }", Expect::Abort);
    run_trait("a definition that does not parse", ok, "trait Tr { fn }", Expect::Abort);
    run_trait("a receiver in second place", ok, "trait Tr { fn f(&self, &self); }", Expect::Abort);
  }
  // A zeroed output may be freed, and freeing twice is harmless.
  iofwd_output zero{};
  iofwd_output_free(&zero);
  iofwd_output_free(&zero);
  if (failures == 0) std::printf("abi_driver: %d rounds of every invocation kind ran\n", rounds);
  return failures == 0 ? 0 : 1;
}
