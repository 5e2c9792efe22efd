// The settings files on the healthy path: a preferences read (at every title update and menu
// build), a preferences write (a display-mode choice) and the login item's status (at every
// menu build), each on a regular file in a temporary directory.

#include <benchmark/benchmark.h>
#include <glib.h>

#include <filesystem>
#include <string>

#include "platform/linux/gio/linux_services.h"

namespace {

class Scratch {
 public:
  Scratch() {
    gchar* made = g_dir_make_tmp("dv-bench-XXXXXX", nullptr);
    path_ = made != nullptr ? made : "/tmp";
    g_free(made);
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void BM_PreferencesRead(benchmark::State& state) {
  Scratch dir;
  auto preferences = dv::platform::gio::makePreferences(dir.path() + "/preferences.ini");
  preferences->setString("displayMode", "total");
  for (auto _ : state) benchmark::DoNotOptimize(preferences->stringForKey("displayMode"));
}
BENCHMARK(BM_PreferencesRead)->Unit(benchmark::kMicrosecond);

void BM_PreferencesWrite(benchmark::State& state) {
  Scratch dir;
  auto preferences = dv::platform::gio::makePreferences(dir.path() + "/preferences.ini");
  unsigned i = 0;
  for (auto _ : state) preferences->setString("displayMode", ++i % 2 ? "total" : "today");
}
BENCHMARK(BM_PreferencesWrite)->Unit(benchmark::kMicrosecond);

void BM_LoginItemStatus(benchmark::State& state) {
  Scratch dir;
  auto item = dv::platform::gio::makeLoginItem(dir.path(), "/usr/bin/duruduze-vav");
  (void)item->registerItem();
  for (auto _ : state) benchmark::DoNotOptimize(item->status());
}
BENCHMARK(BM_LoginItemStatus)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
