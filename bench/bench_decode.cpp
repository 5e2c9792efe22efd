// Decoding throughput of the two reports, in documents per second (items_per_second). The
// documents are the size and shape the tool prints: every member present, earnings and app nested.

#include <benchmark/benchmark.h>

#include <string_view>

#include "reports/decode.h"

namespace {

constexpr std::string_view kStatus = R"({
  "verdict": "ACTIVE",
  "health": "ok",
  "cc_version": "2.1.4",
  "ad_text": "Zavorido \u2014 fresh beans roasted daily \u00b7 free delivery",
  "ad_url": "https://example.com/ad?id=7&ref=glimmet",
  "ad_fresh": true,
  "spinner_on": true,
  "statusline_on": true,
  "earnings": {
    "lifetime_usd": "45.60",
    "today_usd": "1.23",
    "lifetime_micros": 45600000,
    "today_micros": 1230000,
    "cap": 5000000,
    "blocked": false
  },
  "earnings_error": null,
  "token_source": "keychain"
}
)";

constexpr std::string_view kUpdate = R"({
  "current": "0.9.1",
  "latest": "0.10.0",
  "update_available": true,
  "method": "pipx",
  "app": {
    "current": "1.4.0",
    "latest": "1.5.0",
    "update_available": true,
    "url": "https://zavorido.app/download",
    "upgrade": "brew upgrade --cask duruduze-vav"
  }
}
)";

void BM_DecodeStatus(benchmark::State& state) {
  for (auto _ : state) {
    auto status = dv::reports::decodeStatus(kStatus);
    // A rejected document could fail early and pass for high throughput, so it ends the benchmark
    // with an error; the loop must be left right after SkipWithError.
    if (!status) {
      state.SkipWithError("typical status report was rejected");
      break;
    }
    benchmark::DoNotOptimize(status);
  }
  state.SetItemsProcessed(state.iterations());
  // Bytes are passes times text length: 1,000 passes over 500 bytes would count 500,000.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kStatus.size()));
}
BENCHMARK(BM_DecodeStatus);

void BM_DecodeUpdateInfo(benchmark::State& state) {
  for (auto _ : state) {
    auto info = dv::reports::decodeUpdateInfo(kUpdate);
    if (!info) {
      state.SkipWithError("typical update report was rejected");
      break;
    }
    benchmark::DoNotOptimize(info);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kUpdate.size()));
}
BENCHMARK(BM_DecodeUpdateInfo);

}  // namespace

BENCHMARK_MAIN();
