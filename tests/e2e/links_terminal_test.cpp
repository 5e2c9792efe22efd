// Links reach the desktop's default browser; the live watch and the tool's self-update reach
// its terminal emulator, which runs the tool and stays open in the user's shell.

#include <gtest/gtest.h>

#include <filesystem>

#include "documents.h"
#include "end_to_end.h"
#include "support/desktop/desktop_support.h"

namespace dv::e2e {
namespace {

using dv::platform::testing::spinUntil;
using Records = std::vector<std::vector<std::string>>;

class Links : public EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(launchHealthy(documents::kToolUpdate));
    ASSERT_TRUE(waitForRow(documents::kToolUpdateEntry));
  }
};

TEST_F(Links, AdAndWebsiteOpenInTheDefaultBrowser) {
  ASSERT_TRUE(panel->click({documents::kHealthyAdEntry}));
  ASSERT_TRUE(spinUntil([&] { return desktop.browserLaunches().size() == 1; }));
  EXPECT_EQ(desktop.browserLaunches(), (Records{{documents::kHealthyAdUrl}}));

  ASSERT_TRUE(panel->click({std::string("Open ") + DV_SITE_NAME}));
  ASSERT_TRUE(spinUntil([&] { return desktop.browserLaunches().size() == 2; }));
  EXPECT_EQ(desktop.browserLaunches()[1], std::vector<std::string>{DV_SITE_URL});
}

TEST_F(Links, AdWithAnEmptyLinkOpensNothing) {
  tool.answer(Query::status, R"({"verdict": "active", "health": "ok", "ad_text": "No link",
    "ad_url": "", "earnings": {"today_usd": "9.99", "lifetime_usd": "45.60"}})");
  ASSERT_TRUE(panel->click({"Refresh now"}));
  ASSERT_TRUE(panel->waitForLabel("Zavorido ($9.99 today · $45.60)"));
  ASSERT_TRUE(panel->click({"Ad: No link"}));
  // The website's entry, clicked after it, opens the browser: had the ad opened anything, its
  // launch would have come first.
  ASSERT_TRUE(panel->click({std::string("Open ") + DV_SITE_NAME}));
  ASSERT_TRUE(spinUntil([&] { return !desktop.browserLaunches().empty(); }));
  EXPECT_EQ(desktop.browserLaunches(), (Records{{DV_SITE_URL}}));
}

struct TerminalCase {
  const char* name;
  std::string entry;
  std::string subcommand;
};

void PrintTo(const TerminalCase& c, std::ostream* os) {
  *os << c.name;
}

class TerminalCommand : public Links, public ::testing::WithParamInterface<TerminalCase> {};

TEST_P(TerminalCommand, RunsTheToolInTheTerminalWhichStaysOpen) {
  const TerminalCase& c = GetParam();
  ASSERT_TRUE(panel->click({c.entry}));

  ASSERT_TRUE(spinUntil([&] { return !desktop.terminalLaunches().empty(); }))
      << "the terminal was never started";
  Records launches = desktop.terminalLaunches();
  ASSERT_EQ(launches.size(), 1u);
  // A terminal named by $TERMINAL takes the program to run after -e: the user's shell, as a
  // login shell, which is handed the command line (in its environment, not its arguments).
  ASSERT_EQ(launches[0].size(), 5u);
  EXPECT_EQ(launches[0][0], "-e");
  EXPECT_EQ(launches[0][1].front(), '/') << launches[0][1];
  EXPECT_EQ(launches[0][2], "-l");
  EXPECT_EQ(launches[0][3], "-c");
  for (const std::string& argument : launches[0])
    EXPECT_EQ(argument.find("glimmet"), std::string::npos) << argument;

  // The command line ran: the tool at its path (which holds a space and a quote) with the one
  // subcommand, and then the window went on to the user's shell.
  auto run = waitForRun(Query::other, [&](const ToolRun& run) {
    return run.arguments == std::vector<std::string>{c.subcommand};
  });
  ASSERT_TRUE(run) << "the tool never ran with " << c.subcommand;
  EXPECT_EQ(run->self, desktop.toolPath());
  EXPECT_TRUE(spinUntil([&] { return desktop.shellStarts().size() == 1; }))
      << "the window did not stay open in a shell";
}

INSTANTIATE_TEST_SUITE_P(
    Entries, TerminalCommand,
    ::testing::Values(TerminalCase{"LiveWatch", "Live watch in Terminal…", "watch"},
                      TerminalCase{"ToolUpdate", documents::kToolUpdateEntry, "update"}),
    [](const auto& info) { return std::string(info.param.name); });

// No terminal to be found: the application's PATH is a directory of its own that holds none (the
// machine's terminals are out of its sight), and TERMINAL is unset or names a program that is not
// there.
struct NoTerminalCase {
  const char* name;
  bool terminalSet;
};

void PrintTo(const NoTerminalCase& c, std::ostream* os) {
  *os << c.name;
}

class NoTerminal : public EndToEnd, public ::testing::WithParamInterface<NoTerminalCase> {};

TEST_P(NoTerminal, IsReportedInAnAlert) {
  const std::string bin = desktop.root() + "/no-terminal bin";
  ASSERT_TRUE(std::filesystem::create_directory(bin));
  desktop.setPath(bin);
  desktop.setTerminal(GetParam().terminalSet ? std::optional(bin + "/no-such-terminal")
                                             : std::nullopt);
  desktop.installTool();
  tool.answer(Query::status, documents::kHealthy);
  ASSERT_NO_FATAL_FAILURE(launch());
  ASSERT_TRUE(panel->waitForLabel(documents::kHealthyTitle));

  ASSERT_TRUE(panel->click({"Live watch in Terminal…"}));
  auto alert = waitForWindow(app->pid(), "Duruduze Vav");
  ASSERT_TRUE(alert) << "no alert";
  ASSERT_TRUE(pressKeys(*alert, {"Return"}));
  EXPECT_TRUE(waitForNoWindow(app->pid(), "Duruduze Vav"));
  EXPECT_TRUE(tool.runs(Query::other).empty());
  // Still at the user's service.
  EXPECT_TRUE(panel->click({"Refresh now"}));
  EXPECT_TRUE(app->running());
}

INSTANTIATE_TEST_SUITE_P(Terminal, NoTerminal,
                         ::testing::Values(NoTerminalCase{"Unset", false},
                                           NoTerminalCase{"NamesAMissingProgram", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dv::e2e
