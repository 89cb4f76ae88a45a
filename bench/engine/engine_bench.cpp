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
#include <benchmark/benchmark.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/derive.h"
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

using Entry = void (*)(const iofwd_token*, size_t, iofwd_output*);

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

void run_entry(benchmark::State& state, const Host* h, Entry entry) {
  size_t out_len = 0;
  {
    iofwd_output out{};
    entry(h->tokens(), h->len(), &out);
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
    entry(h->tokens(), h->len(), &out);
    benchmark::DoNotOptimize(out.len);
    iofwd_output_free(&out);
  }
  const double instr = instructions([&] {
    iofwd_output out{};
    entry(h->tokens(), h->len(), &out);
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
  const char* name;
  Host host;
};

}  // namespace

int main(int argc, char** argv) {
  static std::vector<Shape> shapes;
  shapes.push_back({"two", lex_input(kTwo, 2)});
  shapes.push_back({"generic4", lex_input(kGeneric, 4)});
  for (size_t n : {100, 1000, 10000}) shapes.push_back({nullptr, lex_input(many_variants(n), n)});
  static std::vector<std::string> names;
  names.reserve(shapes.size());
  for (const Shape& s : shapes)
    names.push_back(s.name != nullptr ? s.name : "n" + std::to_string(s.host.variants));

  const struct {
    const char* name;
    Entry entry;
  } derives[] = {{"Read", iofwd_derive_read},
                 {"Write", iofwd_derive_write},
                 {"Seek", iofwd_derive_seek},
                 {"BufRead", iofwd_derive_buf_read}};
  for (size_t i = 0; i < shapes.size(); ++i) {
    const Host* h = &shapes[i].host;
    for (const auto& d : derives)
      benchmark::RegisterBenchmark((std::string(d.name) + "/" + names[i]).c_str(), run_entry, h,
                                   d.entry)
          ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("Parse/" + names[i]).c_str(), run_parse, h)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
