// The reader alone, on an in-memory registration: tokens per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

#include "participants/participant.h"
#include "registration/participant_table.h"
#include "registration/token_reader.h"
#include "registration_generator.h"
#include "report/reporter.h"

namespace {

// Reads a string in place, without the copy a stringbuf makes.
class StringView : public std::streambuf {
 public:
  explicit StringView(const std::string& bytes) {
    char* const begin = const_cast<char*>(bytes.data());
    setg(begin, begin, begin + bytes.size());
  }
};

const std::string& registration() {
  static const std::string bytes = bench::generateRegistration(100000, bench::Marks::kSome);
  return bytes;
}

void BM_NextToken(benchmark::State& state) {
  std::int64_t tokens = 0;
  for (auto _ : state) {
    StringView source(registration());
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
  std::ostringstream messages;
  std::ostringstream errors;
  conference::Reporter reporter(messages, errors);
  for (auto _ : state) {
    conference::ParticipantTable table(reporter);
    StringView countSource(registration());
    StringView recordSource(registration());
    table.countParticipants(countSource);
    table.readRecords(recordSource);
    benchmark::DoNotOptimize(table.getSlotCount());
    messages.str("");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(registration().size()) *
                          static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_BothPasses);

}  // namespace
