// What the user sets from the menu: the login item (an XDG autostart entry) and the display
// mode (kept in the preferences file across a restart); and quitting.

#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <string>
#include <tuple>

#include "documents.h"
#include "end_to_end.h"
#include "support/desktop/desktop_support.h"

namespace dv::e2e {
namespace {

using dv::platform::testing::spinUntil;
using dv::platform::testing::writeFile;

// A key file's string value, or nothing.
std::optional<std::string> keyFileValue(const std::string& path, const char* group,
                                        const char* key) {
  GKeyFile* file = g_key_file_new();
  std::optional<std::string> value;
  if (g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
    if (gchar* found = g_key_file_get_string(file, group, key, nullptr)) {
      value = found;
      g_free(found);
    }
  }
  g_key_file_free(file);
  return value;
}

// The program an Exec line starts (desktop-entry quoting is the shell's double quoting).
std::optional<std::string> execProgram(const std::string& exec) {
  gchar** argv = nullptr;
  if (!g_shell_parse_argv(exec.c_str(), nullptr, &argv, nullptr)) return std::nullopt;
  std::string program = argv[0];
  g_strfreev(argv);
  return program;
}

class Settings : public EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    if (IsSkipped()) return;
    desktop.installTool();
    tool.answer(Query::status, documents::kHealthy);
    tool.answer(Query::update, documents::kNoUpdates);
  }

  // The row of the menu that starts with `label`, as describe() shows it.
  std::string row(const std::string& label) {
    for (const std::string& line : menuRows()) {
      if (line.rfind(label, 0) == 0) return line;
    }
    return "<no row " + label + ">";
  }
};

TEST_F(Settings, LaunchAtLoginWritesAndRemovesTheAutostartEntry) {
  ASSERT_NO_FATAL_FAILURE(launch());
  ASSERT_TRUE(panel->waitForLabel(documents::kHealthyTitle));
  EXPECT_EQ(row("Launch at login"), "Launch at login [ ]");

  ASSERT_TRUE(panel->click({"Launch at login"}));
  const std::string entry = desktop.autostartEntry();
  ASSERT_TRUE(spinUntil([&] { return exists(entry); })) << entry << " was not written";
  EXPECT_EQ(keyFileValue(entry, "Desktop Entry", "Type"), "Application");
  auto exec = keyFileValue(entry, "Desktop Entry", "Exec");
  ASSERT_TRUE(exec);
  // The copy this test started, whose path holds a space.
  EXPECT_EQ(execProgram(*exec), desktop.executable()) << *exec;
  EXPECT_NE(keyFileValue(entry, "Desktop Entry", "Hidden"), "true");
  EXPECT_TRUE(spinUntil([&] { return row("Launch at login") == "Launch at login [x]"; }));

  ASSERT_TRUE(panel->click({"Launch at login"}));
  EXPECT_TRUE(spinUntil([&] { return !exists(entry); })) << entry << " was not removed";
  EXPECT_TRUE(spinUntil([&] { return row("Launch at login") == "Launch at login [ ]"; }));
}

struct Mode {
  std::string label;
  std::string raw;
  std::string title;
};

const Mode kModes[] = {
    {"Today only", "today", "$1.23 today"},
    {"Today · total (no label)", "compact", "$1.23 today · $45.60"},
    {"Zavorido + today + total", "full", documents::kHealthyTitle},
    {"Total only", "total", "$45.60"},
};

TEST_F(Settings, DisplayModesChangeTheTitleAndTheLastChoiceSurvivesARestart) {
  // A stored value that is no mode's (only the letter case differs) reads as the full mode.
  ::mkdir((desktop.configHome() + "/duruduze-vav").c_str(), 0755);
  writeFile(desktop.preferencesFile(), "[Preferences]\ndisplayMode=Today\n");
  ASSERT_NO_FATAL_FAILURE(launch());
  ASSERT_TRUE(panel->waitForLabel(documents::kHealthyTitle));
  EXPECT_EQ(row("  Zavorido + today + total"), "  Zavorido + today + total [x]");

  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.label);
    ASSERT_TRUE(panel->click({"Display", mode.label}));
    EXPECT_TRUE(panel->waitForLabel(mode.title));
    EXPECT_EQ(keyFileValue(desktop.preferencesFile(), "Preferences", "displayMode"), mode.raw);
    // Exactly the chosen mode carries the check mark.
    for (const Mode& other : kModes) {
      std::string mark = other.raw == mode.raw ? " [x]" : " [ ]";
      EXPECT_TRUE(spinUntil([&] { return row("  " + other.label) == "  " + other.label + mark; }))
          << other.label;
    }
  }

  // "Total only" was chosen last: a new start shows the total and checks it.
  ASSERT_NO_FATAL_FAILURE(restart());
  EXPECT_TRUE(panel->waitForLabel("$45.60"));
  EXPECT_EQ(row("  Total only"), "  Total only [x]");
  EXPECT_EQ(row("  Zavorido + today + total"), "  Zavorido + today + total [ ]");
}

// Quitting while a run of the status query, or of a report the user asked for, is under way.
class Quit : public EndToEnd, public ::testing::WithParamInterface<Query> {};

TEST_P(Quit, EndsTheApplicationAtOnceEvenWhileTheToolRuns) {
  const Query query = GetParam();
  desktop.installTool();
  tool.answer(Query::status, documents::kHealthy);
  tool.answer(Query::report, "earnings\n");
  tool.hold(query);
  ASSERT_NO_FATAL_FAILURE(launch());
  if (query == Query::report) {
    ASSERT_TRUE(panel->waitForLabel(documents::kHealthyTitle));
    ASSERT_TRUE(panel->click({"Earnings detail…"}));
  }
  ASSERT_TRUE(waitForRun(query));

  const pid_t application = app->pid();
  EXPECT_TRUE(panel->click({"Quit Duruduze Vav"}));
  EXPECT_EQ(app->waitForExit(), 0);
  // The run ended with the application: it never finished, and nothing of it is left.
  tool.release(query);
  EXPECT_TRUE(spinUntil([&] {
    for (const ToolRun& run : tool.runs(query)) {
      if (!runGone(run, application)) return false;
    }
    return true;
  }));
  for (const ToolRun& run : tool.runs(query)) EXPECT_FALSE(run.finished);
}

INSTANTIATE_TEST_SUITE_P(Running, Quit, ::testing::Values(Query::status, Query::report),
                         [](const ::testing::TestParamInfo<Query>& info) {
                           return info.param == Query::status ? "Status" : "Report";
                         });

// A tool that hangs, shrugs off SIGTERM and has put a process out of its group (setsid): once
// the application has gone nobody else would end them, so whatever is gone, the application
// ended. It goes the same way whether the user quits or the session ends it with SIGTERM.
// The process that left the group keeps the run's environment ("hang-escaped") or has cleared
// it ("hang-escaped-bare", as `env -i setsid` does).
class Ended : public EndToEnd,
              public ::testing::WithParamInterface<std::tuple<Ending, const char*>> {};

TEST_P(Ended, LeavesNoProcessOfAHungRunBehindEvenOneThatLeftItsGroup) {
  desktop.installTool();
  tool.answer(Query::status, documents::kHealthy);
  tool.behave(Query::status, std::get<1>(GetParam()));
  ASSERT_NO_FATAL_FAILURE(launch());
  auto hung =
      waitForRun(Query::status, [](const ToolRun& run) { return run.children.size() >= 2; });
  ASSERT_TRUE(hung) << "the hanging run never started its processes";
  const pid_t escaped = hung->children.front();
  ASSERT_EQ(::kill(escaped, 0), 0);

  const pid_t application = app->pid();
  EXPECT_EQ(endApplication(std::get<0>(GetParam())), 0);
  EXPECT_TRUE(spinUntil([&] { return processGone(escaped, application); }))
      << "the process that left the run's group outlived the application";
  EXPECT_TRUE(spinUntil([&] {
    for (const ToolRun& run : tool.runs(Query::status)) {
      if (!runGone(run, application)) return false;
    }
    return true;
  })) << "a process of a run outlived the application";
}

INSTANTIATE_TEST_SUITE_P(
    Quit, Ended,
    ::testing::Combine(::testing::Values(Ending::quitEntry, Ending::terminateSignal),
                       ::testing::Values("hang-escaped", "hang-escaped-bare")),
    [](const ::testing::TestParamInfo<std::tuple<Ending, const char*>>& info) {
      const std::string bare =
          std::string(std::get<1>(info.param)).ends_with("bare") ? "WithAnEmptyEnvironment" : "";
      return kEndingName(::testing::TestParamInfo<Ending>(std::get<0>(info.param), info.index)) +
             bare;
    });

}  // namespace
}  // namespace dv::e2e
