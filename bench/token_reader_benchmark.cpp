// The reader alone, on an in-memory registration: tokens per second; and
// both passes, on it and on its UTF-16 twin.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "reading/token_reader.h"
#include "registration/participant_table.h"
#include "registration_generator.h"
#include "support/captured_reporter.h"
#include "support/registration_check.h"
#include "support/registration_model.h"
#include "support/view_source.h"

namespace {

const std::string& registration() {
  static const std::string bytes = bench::generateRegistration(100000, bench::Marks::kSome);
  return bytes;
}

// As Notepad saves it: UTF-16 little endian with CR LF line ends.
const std::string& utf16Registration() {
  static const std::string bytes = [] {
    std::string text;
    for (const char c : registration()) {
      if (c == '\n') text += '\r';
      text += c;
    }
    return *model::utf16File(text, false);
  }();
  return bytes;
}

void BM_NextToken(benchmark::State& state) {
  std::int64_t tokens = 0;
  for (auto _ : state) {
    support::ViewSource source(registration());
    conference::TokenReader reader(source);
    std::string_view token;
    while (reader.nextToken(&token)) ++tokens;
    benchmark::DoNotOptimize(token);
  }
  state.counters["tokens"] =
      benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(registration().size()) *
                          static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_NextToken);

void bothPasses(benchmark::State& state, const std::string& bytes) {
  support::CapturedReporter captured;
  for (auto _ : state) {
    conference::ParticipantTable table(captured.reporter);
    benchmark::DoNotOptimize(support::readBothPasses(table, bytes));
    benchmark::DoNotOptimize(table.getSlotCount());
    captured.messages.str("");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes.size()) *
                          static_cast<std::int64_t>(state.iterations()));
}

void BM_BothPasses(benchmark::State& state) { bothPasses(state, registration()); }
BENCHMARK(BM_BothPasses);

// Its bytes per second count the file's, about twice its text's: compare the
// times.
void BM_BothPassesUtf16(benchmark::State& state) { bothPasses(state, utf16Registration()); }
BENCHMARK(BM_BothPassesUtf16);

}  // namespace
