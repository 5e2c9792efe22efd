// stripANSI on a 1 MiB report coloured the way the tool colours its reports.

#include <benchmark/benchmark.h>

#include <string>

#include "toolbridge/glimmet.h"

namespace {

// Builds a report by cycling through five sample lines until it reaches the wanted size, then
// times stripANSI over the whole of it. The report is made once, before the loop, so building it
// is not timed. The rate counts input bytes, escape sequences included.
std::string colouredReport(std::size_t size) {
  const std::string esc = "\x1B";
  const std::string lines[] = {
      esc + "[1;32m\u2714 healthy" + esc + "[0m  today " + esc + "[1m$1.23" + esc + "[0m\n",
      "  2024-05-01  " + esc + "[33m\u2588\u2588\u2588\u2588\u2588\u2588" + esc + "[0m  $0.87\n",
      esc + "[38;5;208mad:" + esc + "[0m Caf\u00e9 Zavorido \u2014 fresh roasts \u2026\n",
      "plain line without any colour at all, as most of a report is\n",
      esc + "[?25l" + esc + "[2K" + esc + "[1;31mwarning" + esc + "[0m: cap 80% reached\n",
  };
  std::string report;
  for (std::size_t i = 0; report.size() < size; ++i) report += lines[i % std::size(lines)];
  // The last line added usually overshoots; cutting to the exact size can split an escape sequence
  // or a UTF-8 character.
  report.resize(size);
  return report;
}

void BM_StripAnsi(benchmark::State& state) {
  const std::string report = colouredReport(1 << 20);
  for (auto _ : state) benchmark::DoNotOptimize(dv::toolbridge::stripANSI(report));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(report.size()));
}
BENCHMARK(BM_StripAnsi)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
