// The reader alone, on an in-memory registration: tokens per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "registration/participant_table.h"
#include "registration/token_reader.h"
#include "registration_generator.h"
#include "support/captured_reporter.h"
#include "support/registration_check.h"
#include "support/view_source.h"

namespace {

const std::string& registration() {
  static const std::string bytes = bench::generateRegistration(100000, bench::Marks::kSome);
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

void BM_BothPasses(benchmark::State& state) {
  support::CapturedReporter captured;
  for (auto _ : state) {
    conference::ParticipantTable table(captured.reporter);
    benchmark::DoNotOptimize(support::readBothPasses(table, registration()));
    benchmark::DoNotOptimize(table.getSlotCount());
    captured.messages.str("");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(registration().size()) *
                          static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_BothPasses);

}  // namespace
