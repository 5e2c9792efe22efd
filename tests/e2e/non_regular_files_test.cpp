// Settings files that are not regular files. A FIFO where the preferences or an autostart entry
// should be held the main loop in open() for good: no item, and SIGTERM caught but never acted
// on; the old autostart entry is moved before the single-instance claim, so every later start
// hung as well. A write through a link to a socket replaced the socket.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "documents.h"
#include "end_to_end.h"
#include "support/desktop/desktop_support.h"

namespace dv::e2e {
namespace {

using dv::platform::testing::BoundSocket;
using dv::platform::testing::makeFifo;
using dv::platform::testing::spinUntil;

// How often `part` occurs in `text`.
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

struct Place {
  const char* name;
  std::function<std::string(const Desktop&)> path;
  friend void PrintTo(const Place& p, std::ostream* os) { *os << p.name; }
};

class FifoInPlace : public EndToEnd, public ::testing::WithParamInterface<Place> {};

TEST_P(FifoInPlace, TheItemAppearsTheFifoIsNamedOnceAndSigtermEndsIt) {
  const std::string fifo = GetParam().path(desktop);
  std::filesystem::create_directories(std::filesystem::path(fifo).parent_path());
  makeFifo(fifo);
  const std::string said = "Cannot read " + fifo + ": it is a FIFO, not a regular file";

  desktop.installTool();
  tool.answer(Query::status, documents::kHealthy);
  tool.answer(Query::update, documents::kNoUpdates);
  // Twice: a start that hung held every later one too.
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start == 0 ? "first start" : "second start");
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(panel->waitForLabel(documents::kHealthyTitle));
    // The menu is built at each opening: the preferences and the login item are read again.
    ASSERT_TRUE(waitForRow("Launch at login [ ]"));
    ASSERT_TRUE(waitForRow("  Zavorido + today + total [x]"));
    EXPECT_EQ(occurrences(app->log(), said), 1u) << app->log();

    ASSERT_EQ(::kill(app->pid(), SIGTERM), 0);
    EXPECT_EQ(app->waitForExit(), 0) << "SIGTERM did not end it";
    struct stat info {};
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Places, FifoInPlace,
    ::testing::Values(Place{"Preferences", [](const Desktop& d) { return d.preferencesFile(); }},
                      Place{"AutostartEntry", [](const Desktop& d) { return d.autostartEntry(); }},
                      Place{"OldAutostartEntry",
                            [](const Desktop& d) {
                              return d.configHome() + "/autostart/duruduze-vav.desktop";
                            }}),
    [](const auto& info) { return std::string(info.param.name); });

using SpecialFiles = EndToEnd;

// A dotfile manager's link that leads to a live socket: choosing a display mode leaves the
// socket as it is, says why on standard error, and the application goes on.
TEST_F(SpecialFiles, AChoiceStoredThroughALinkToASocketLeavesTheSocketAlone) {
  const BoundSocket socket(desktop.root() + "/socket");
  std::filesystem::create_directories(desktop.configHome() + "/duruduze-vav");
  std::filesystem::create_symlink(desktop.root() + "/socket", desktop.preferencesFile());
  ASSERT_NO_FATAL_FAILURE(launchHealthy(documents::kNoUpdates));

  ASSERT_TRUE(panel->click({"Display", "Total only"}));
  const std::string said = "Cannot write " + desktop.preferencesFile() + ": it leads to " +
                           desktop.root() + "/socket, a socket, not a regular file";
  EXPECT_TRUE(spinUntil([&] { return occurrences(app->log(), said) == 1; })) << app->log();
  EXPECT_TRUE(socket.reachable()) << "the socket was replaced";
  // Nothing was stored: the title stays in the mode it had.
  ASSERT_TRUE(waitForRow("  Zavorido + today + total [x]"));
  EXPECT_EQ(panel->label(), documents::kHealthyTitle);
  EXPECT_TRUE(app->running());
}

}  // namespace
}  // namespace dv::e2e
