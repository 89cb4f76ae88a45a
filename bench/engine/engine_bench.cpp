// Time per derive through the derive crate's own C entry points.
//
// Each input is Rust text lexed once into the host's token array, with the
// span handles that derives/src/bridge.rs gives a compiler stream (entry i
// carries i + 1), so every iteration pays what a real expansion pays inside
// the engine: checking the host array, parsing and validating the enum, and
// writing the impl into the output. "Parse" runs only the first half (the
// host array to a validated enum), to tell which half grows.
//
// Counters give the sizes (variants, input entries, output entries) so that
// the driver script can print time per variant and per token, and, where the
// kernel lets a process count its own instructions, the instructions one
// derive executes: unlike time, that count does not grow when a large input
// outgrows the caches, so it shows the algorithm's own growth.
//
// Where the kernel does not, `engine_bench --count DERIVE INPUT N` runs one
// derive N times on one input and nothing else, for a counter outside the
// process (callgrind): the difference between N = 2 and N = 1 is what one
// more derive of that input executes, lexing and start-up cancelled out.
//
// Every derive of io_forward/derives.def runs on the same inputs, under its
// name there.
#include <benchmark/benchmark.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/derive.h"
#include "core/derives.h"
#include "io_forward/abi.h"
#include "text/lexer.h"

namespace {

using iofwd::text::TokenStream;

// The lexed input, which owns its texts, and what it was made to hold.
struct Host {
  TokenStream stream;
  size_t variants = 0;

  const iofwd_token* tokens() const { return stream.tokens().data(); }
  size_t len() const { return stream.size(); }
};

Host lex_input(const std::string& text, size_t variants) {
  iofwd::text::Result<TokenStream> lexed = iofwd::text::lex(text);
  if (!lexed) {
    std::fprintf(stderr, "benchmark input does not lex: %s\n", lexed.error().first().text.c_str());
    std::exit(1);
  }
  Host h{std::move(lexed).value(), variants};
  for (size_t i = 0; i < h.stream.size(); ++i) h.stream.at(i).span = static_cast<uint32_t>(i + 1);
  return h;
}

const char* const kTwo = "enum Source { File(std::fs::File), Memory(std::io::Cursor<Vec<u8>>) }";

const char* const kGeneric =
    "/// One of the streams a tool reads.\n"
    "#[allow(dead_code)]\n"
    "pub(crate) enum Stream<'a, R: std::io::Read + 'a, W>\n"
    "where\n"
    "    W: std::io::Write + Send,\n"
    "{\n"
    "    Plain(R),\n"
    "    Memory(std::io::Cursor<Vec<u8>>),\n"
    "    Boxed(Box<dyn std::io::BufRead + 'a>),\n"
    "    Borrowed(&'a mut W),\n"
    "}\n";

// Four kinds of wrapped type in turn: a type parameter, a concrete path, a
// generic path over the parameter (each one bounded in the where clause), and
// a nested concrete path.
std::string many_variants(size_t n) {
  static const char* const kTypes[] = {"R", "std::io::Cursor<Vec<u8>>", "Box<R>",
                                       "std::io::BufReader<std::fs::File>"};
  std::string s = "pub enum Many<R> {\n";
  for (size_t i = 0; i < n; ++i) {
    s += "    V" + std::to_string(i) + "(" + kTypes[i % 4] + "),\n";
  }
  s += "}\n";
  return s;
}

// Counts the user-space instructions of this thread while `body` runs; -1 when
// the kernel does not allow it.
template <class Body>
double instructions(Body&& body) {
  perf_event_attr attr{};
  attr.type = PERF_TYPE_HARDWARE;
  attr.size = sizeof attr;
  attr.config = PERF_COUNT_HW_INSTRUCTIONS;
  attr.disabled = 1;
  attr.exclude_kernel = 1;
  attr.exclude_hv = 1;
  const long fd = syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0);
  if (fd < 0) {
    body();
    return -1;
  }
  const int f = static_cast<int>(fd);
  ioctl(f, PERF_EVENT_IOC_RESET, 0);
  ioctl(f, PERF_EVENT_IOC_ENABLE, 0);
  body();
  ioctl(f, PERF_EVENT_IOC_DISABLE, 0);
  uint64_t count = 0;
  const bool ok = read(f, &count, sizeof count) == static_cast<ssize_t>(sizeof count);
  close(f);
  return ok ? static_cast<double>(count) : -1;
}

void set_counters(benchmark::State& state, const Host& h, size_t out_len, double instr) {
  state.counters["variants"] = static_cast<double>(h.variants);
  state.counters["tokens"] = static_cast<double>(h.len());
  state.counters["out_tokens"] = static_cast<double>(out_len);
  if (instr >= 0) state.counters["instructions"] = instr;
}

void run_entry(benchmark::State& state, const Host* h, uint32_t which) {
  size_t out_len = 0;
  {
    iofwd_output out{};
    iofwd_derive(which, h->tokens(), h->len(), &out);
    if (out.abort_message != nullptr) {
      state.SkipWithError("the derive aborted");
      iofwd_output_free(&out);
      return;
    }
    out_len = out.len;
    iofwd_output_free(&out);
  }
  for (auto _ : state) {
    iofwd_output out{};
    iofwd_derive(which, h->tokens(), h->len(), &out);
    benchmark::DoNotOptimize(out.len);
    iofwd_output_free(&out);
  }
  const double instr = instructions([&] {
    iofwd_output out{};
    iofwd_derive(which, h->tokens(), h->len(), &out);
    iofwd_output_free(&out);
  });
  set_counters(state, *h, out_len, instr);
}

// The first half only: host array checked, enum parsed and validated, and an
// empty output published.
void empty_step(iofwd::Derive*, const iofwd::ast::EnumData& data, const void*) {
  benchmark::DoNotOptimize(data.n_variants);
}

void run_parse(benchmark::State& state, const Host* h) {
  for (auto _ : state) {
    iofwd_output out{};
    iofwd::detail::run_derive(h->tokens(), h->len(), empty_step, nullptr, &out);
    if (out.abort_message != nullptr) state.SkipWithError("the parse aborted");
    iofwd_output_free(&out);
  }
  const double instr = instructions([&] {
    iofwd_output out{};
    iofwd::detail::run_derive(h->tokens(), h->len(), empty_step, nullptr, &out);
    iofwd_output_free(&out);
  });
  set_counters(state, *h, 0, instr);
}

struct Shape {
  std::string name;
  Host host;
};

// The inputs by name, in the order of the tables.
const char* const kShapes[] = {"two", "generic4", "n100", "n1000", "n10000"};

Shape make_shape(const std::string& name) {
  if (name == "two") return {name, lex_input(kTwo, 2)};
  if (name == "generic4") return {name, lex_input(kGeneric, 4)};
  const size_t n = std::strtoul(name.c_str() + 1, nullptr, 10);
  return {name, lex_input(many_variants(n), n)};
}

// `--count DERIVE INPUT N`: DERIVE (a name of derives.def, or Parse) N times on
// INPUT, each output freed; prints the sizes the driver divides by.
int count(const char* derive, const char* shape, const char* times) {
  bool known = false;
  for (const char* s : kShapes) known = known || std::strcmp(s, shape) == 0;
  uint32_t which = IOFWD_DERIVE_COUNT;
  for (uint32_t i = 0; i < IOFWD_DERIVE_COUNT; ++i)
    if (std::strcmp(iofwd::derives::kRows[i].name, derive) == 0) which = i;
  const bool parse = std::strcmp(derive, "Parse") == 0;
  const int n = std::atoi(times);
  if (!known || (which == IOFWD_DERIVE_COUNT && !parse) || n < 0) {
    std::fprintf(stderr, "engine_bench: --count DERIVE INPUT N: unknown derive or input\n");
    return 2;
  }
  const Shape s = make_shape(shape);
  size_t out_len = 0;
  for (int i = 0; i < n; ++i) {
    iofwd_output out{};
    if (parse)
      iofwd::detail::run_derive(s.host.tokens(), s.host.len(), empty_step, nullptr, &out);
    else
      iofwd_derive(which, s.host.tokens(), s.host.len(), &out);
    if (out.abort_message != nullptr) {
      std::fprintf(stderr, "engine_bench: %s/%s aborted\n", derive, shape);
      return 1;
    }
    out_len = out.len;
    iofwd_output_free(&out);
  }
  std::printf("variants %zu tokens %zu out_tokens %zu\n", s.host.variants, s.host.len(), out_len);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--count") == 0) return count(argv[2], argv[3], argv[4]);
  static std::vector<Shape> shapes;
  for (const char* name : kShapes) shapes.push_back(make_shape(name));
  for (size_t i = 0; i < shapes.size(); ++i) {
    const Host* h = &shapes[i].host;
    const std::string& name = shapes[i].name;
    for (uint32_t which = 0; which < IOFWD_DERIVE_COUNT; ++which)
      benchmark::RegisterBenchmark(
          (std::string(iofwd::derives::kRows[which].name) + "/" + name).c_str(), run_entry, h,
          which)
          ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("Parse/" + name).c_str(), run_parse, h)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
