// Settings files that are not regular files: a FIFO, a socket or a directory where the file
// should be, or a link to one. Reading never waits on them (a FIFO without a writer would hold
// open() for good), writing never replaces them, and each is named on standard error once.

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/gio/linux_services.h"
#include "platform/linux/kernel/file_system_extensions.h"
#include "platform/posix/atomic_file.h"
#include "platform/posix/file_system_extensions.h"
#include "platform/posix/posix_platform.h"
#include "support/desktop/desktop_support.h"

namespace dv::platform::gio {
namespace {

using testing::BoundSocket;
using testing::entries;
using testing::readFile;
using testing::returnsDespiteFifos;
using testing::TempDir;
using testing::writeFile;

enum class Kind { fifo, socket, directory };

struct SpecialCase {
  const char* name;
  Kind kind;
  bool throughLink;  // the settings path is a link to the special file, which lies elsewhere
  friend void PrintTo(const SpecialCase& c, std::ostream* os) { *os << c.name; }
};

const char* describe(Kind kind) {
  switch (kind) {
    case Kind::fifo:
      return "a FIFO";
    case Kind::socket:
      return "a socket";
    case Kind::directory:
      return "a directory";
  }
  return "";
}

// One special file, made at `special`, reached at `path` (itself or through a link); checks
// afterwards that it is still there, of its kind, and working.
class Special {
 public:
  Special(Kind kind, std::string special, const std::string& path, bool throughLink)
      : kind_(kind), special_(std::move(special)) {
    switch (kind) {
      case Kind::fifo:
        testing::makeFifo(special_);
        break;
      case Kind::socket:
        socket_ = std::make_unique<BoundSocket>(special_);
        break;
      case Kind::directory:
        ::mkdir(special_.c_str(), 0700);
        writeFile(special_ + "/inside", "kept");
        break;
    }
    if (throughLink) {
      EXPECT_EQ(::symlink(special_.c_str(), path.c_str()), 0) << path;
    }
  }

  const std::string& path() const { return special_; }
  std::vector<std::string> fifos() const {
    return kind_ == Kind::fifo ? std::vector<std::string>{special_} : std::vector<std::string>{};
  }

  ::testing::AssertionResult untouched() const {
    struct stat info {};
    if (::lstat(special_.c_str(), &info) != 0) {
      return ::testing::AssertionFailure() << special_ << " is gone";
    }
    switch (kind_) {
      case Kind::fifo:
        if (!S_ISFIFO(info.st_mode)) return ::testing::AssertionFailure() << "no FIFO any more";
        break;
      case Kind::socket:
        if (!socket_->reachable()) return ::testing::AssertionFailure() << "the socket is lost";
        break;
      case Kind::directory:
        if (readFile(special_ + "/inside") != "kept") {
          return ::testing::AssertionFailure() << "the directory lost what it held";
        }
        break;
    }
    return ::testing::AssertionSuccess();
  }

 private:
  Kind kind_;
  std::string special_;
  std::unique_ptr<BoundSocket> socket_;
};

class SpecialFiles : public ::testing::TestWithParam<SpecialCase> {
 protected:
  // The special file for `path`: at `path` itself, or elsewhere with `path` a link to it.
  std::unique_ptr<Special> make(const std::string& path) {
    g_mkdir_with_parents(path.substr(0, path.rfind('/')).c_str(), 0700);
    const SpecialCase& c = GetParam();
    const std::string special = c.throughLink ? home.path() + "/elsewhere" : path;
    return std::make_unique<Special>(c.kind, special, path, c.throughLink);
  }

  std::string readLine(const std::string& path) const {
    return "duruduze-vav: Cannot read " + path + ": it is " + describe(GetParam().kind) +
           ", not a regular file; it counts as absent\n";
  }
  std::string writeLine(const std::string& path) const {
    const SpecialCase& c = GetParam();
    const std::string what =
        std::string(describe(c.kind)) + ", not a regular file; left as it is\n";
    if (!c.throughLink) return "duruduze-vav: Cannot write " + path + ": it is " + what;
    return "duruduze-vav: Cannot write " + path + ": it leads to " + home.path() + "/elsewhere, " +
           what;
  }

  // What `call` says on standard error, run on a thread while `special` may hold it; nothing
  // when it waited on the FIFO.
  static std::optional<std::string> saidBy(const std::function<void()>& call,
                                           const Special& special) {
    ::testing::internal::CaptureStderr();
    const bool returned = returnsDespiteFifos(call, special.fifos());
    std::string said = ::testing::internal::GetCapturedStderr();
    if (!returned) return std::nullopt;
    return said;
  }

  TempDir home;
  std::string config = home.path() + "/config";
  std::string preferencesDirectory = config + "/duruduze-vav";
  std::string preferencesPath = preferencesDirectory + "/preferences.ini";
  std::string autostart = config + "/autostart";
};

TEST_P(SpecialFiles, PreferencesReadAsAbsentAndSayItOnce) {
  const auto special = make(preferencesPath);
  auto preferences = makePreferences(preferencesPath);
  std::optional<std::string> first = "unset";
  std::optional<std::string> second = "unset";
  const std::optional<std::string> said = saidBy(
      [&] {
        first = preferences->stringForKey("displayMode");
        second = preferences->stringForKey("displayMode");
      },
      *special);
  ASSERT_TRUE(said) << "reading the preferences waited on the FIFO";
  EXPECT_EQ(first, std::nullopt);
  EXPECT_EQ(second, std::nullopt);
  // Read at every title update: said once, not every minute.
  EXPECT_EQ(*said, readLine(preferencesPath));
  EXPECT_TRUE(special->untouched());
}

TEST_P(SpecialFiles, APreferenceWriteLeavesThemAsTheyAre) {
  const auto special = make(preferencesPath);
  auto preferences = makePreferences(preferencesPath);
  const std::optional<std::string> said =
      saidBy([&] { preferences->setString("displayMode", "total"); }, *special);
  ASSERT_TRUE(said) << "the write waited on the FIFO";
  EXPECT_TRUE(special->untouched());
  EXPECT_EQ(*said, writeLine(preferencesPath));
  // No temporary left beside it, wherever the link led.
  EXPECT_EQ(entries(preferencesDirectory), std::vector<std::string>{"preferences.ini"});
  EXPECT_EQ(entries(home.path()).size(), GetParam().throughLink ? 2u : 1u);
}

TEST_P(SpecialFiles, TheAutostartEntryIsNotRegisteredAndRegisteringLeavesItAsItIs) {
  const std::string entry = autostart + "/app.zavorido.DuruduzeVav.desktop";
  const auto special = make(entry);
  std::unique_ptr<LoginItem> item;
  std::optional<LoginItemStatus> first;
  std::optional<LoginItemStatus> second;
  const std::optional<std::string> readSaid = saidBy(
      [&] {
        item = makeLoginItem(autostart, "/usr/bin/duruduze-vav");
        first = item->status();
        second = item->status();
      },
      *special);
  ASSERT_TRUE(readSaid) << "the login item's status waited on the FIFO";
  EXPECT_EQ(first, LoginItemStatus::notRegistered);
  EXPECT_EQ(second, LoginItemStatus::notRegistered);
  EXPECT_EQ(*readSaid, readLine(entry));  // the menu asks at every opening: said once

  std::optional<std::string> registered;
  const std::optional<std::string> writeSaid =
      saidBy([&] { registered = item->registerItem().message(); }, *special);
  ASSERT_TRUE(writeSaid && registered);
  EXPECT_EQ(*writeSaid, writeLine(entry));
  EXPECT_EQ("duruduze-vav: " + *registered + "\n", *writeSaid);
  EXPECT_TRUE(special->untouched());
  EXPECT_EQ(entries(autostart), std::vector<std::string>{"app.zavorido.DuruduzeVav.desktop"});
}

// Moved at every start, before the claim on the single instance: a FIFO here held every later
// start too.
TEST_P(SpecialFiles, AnOldAutostartEntryStaysWhereItIs) {
  const std::string oldEntry = autostart + "/duruduze-vav.desktop";
  const auto special = make(oldEntry);
  std::optional<LoginItemStatus> status;
  const std::optional<std::string> said = saidBy(
      [&] { status = makeLoginItem(autostart, "/usr/bin/duruduze-vav")->status(); }, *special);
  ASSERT_TRUE(said) << "moving the old entry waited on the FIFO";
  EXPECT_EQ(status, LoginItemStatus::notRegistered);
  EXPECT_EQ(*said, readLine(oldEntry));
  EXPECT_TRUE(special->untouched());
  EXPECT_EQ(entries(autostart), std::vector<std::string>{"duruduze-vav.desktop"});
}

// First-run setup copies the tool shipped in the package; what is not a regular file there is
// no tool to copy.
TEST_P(SpecialFiles, TheShippedToolIsNoToolToCopy) {
  const std::string shipped = home.path() + "/share/glimmet";
  const std::string bin = home.path() + "/bin";
  ASSERT_EQ(::mkdir(bin.c_str(), 0700), 0);
  const auto special = make(shipped);
  std::optional<std::string> copy = "unset";
  ASSERT_TRUE(returnsDespiteFifos(
      [&] { copy = posix::makeFileSystem()->copyToTemporary(shipped, bin); }, special->fifos()))
      << "the copy waited on the FIFO";
  EXPECT_EQ(copy, std::nullopt);
  EXPECT_EQ(entries(bin), std::vector<std::string>{});
  EXPECT_TRUE(special->untouched());
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialFiles,
                         ::testing::Values(SpecialCase{"Fifo", Kind::fifo, false},
                                           SpecialCase{"Socket", Kind::socket, false},
                                           SpecialCase{"Directory", Kind::directory, false},
                                           SpecialCase{"LinkToFifo", Kind::fifo, true},
                                           SpecialCase{"LinkToSocket", Kind::socket, true},
                                           SpecialCase{"LinkToDirectory", Kind::directory, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The writer itself, for every kind of thing a path can lead to: what is replaced, what is
// created, and what is left alone.
struct TargetCase {
  const char* name;
  bool written;  // the new contents end up where the path leads
};

class AtomicWriteTargets : public ::testing::TestWithParam<TargetCase> {};

// Both ways of writing into place: with Linux's swap of two names and unnamed files, and with
// plain POSIX renames where a file system offers neither.
void writeAtomicallyEachWay(const std::function<void()>& check) {
  static const posix::FileSystemExtensions portable;
  const posix::FileSystemExtensions& linuxWay = kernel::linuxFileSystemExtensions();
  for (const posix::FileSystemExtensions* extensions : {&linuxWay, &portable}) {
    SCOPED_TRACE(extensions == &linuxWay ? "Linux" : "portable");
    posix::useFileSystemExtensions(*extensions);
    check();
  }
  posix::useFileSystemExtensions(linuxWay);
}

void checkWriteTarget(const TargetCase& param) {
  TempDir dir;
  const std::string d = dir.path();
  writeFile(d + "/regular", "old");
  testing::makeFifo(d + "/fifo");
  BoundSocket socket(d + "/socket");
  ASSERT_EQ(::mkdir((d + "/directory").c_str(), 0700), 0);
  for (const char* target : {"regular", "missing", "fifo", "socket", "directory"}) {
    const std::string link = d + "/link-to-" + target;
    ASSERT_EQ(::symlink((d + "/" + target).c_str(), link.c_str()), 0);
  }
  ASSERT_EQ(::symlink("link-to-fifo", (d + "/link-to-link-to-fifo").c_str()), 0);
  const std::vector<std::string> before = entries(d);

  const std::string path = d + "/" + param.name;
  std::optional<std::string> failure = std::string("unset");
  ASSERT_TRUE(returnsDespiteFifos(
      [&] { failure = posix::writeFileAtomically(path, "new").message(); }, {d + "/fifo"}));
  // What the path leads to, and that it now holds the new contents or is as it was.
  const std::string name = param.name;
  const std::string leadsTo =
      name.starts_with("link-to-") ? name.substr(name.rfind("link-to-") + 8) : name;
  if (param.written) {
    EXPECT_EQ(failure, std::nullopt);
    EXPECT_EQ(readFile(d + "/" + leadsTo), "new");
  } else {
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("Cannot write " + path + ": "), std::string::npos) << *failure;
    EXPECT_NE(failure->find(", not a regular file; left as it is"), std::string::npos) << *failure;
  }
  struct stat info {};
  ASSERT_EQ(::lstat((d + "/fifo").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_TRUE(socket.reachable());
  EXPECT_EQ(entries(d + "/directory"), std::vector<std::string>{});
  EXPECT_EQ(readFile(d + "/regular"), leadsTo == "regular" ? "new" : "old");
  // Every link is still a link, and nothing else came or went but a file where none was.
  std::vector<std::string> expected = before;
  if (leadsTo == "missing") {
    expected.push_back("missing");
    std::sort(expected.begin(), expected.end());
  }
  EXPECT_EQ(entries(d), expected);
}

TEST_P(AtomicWriteTargets, ReplaceOnlyARegularFileOrCreateOne) {
  writeAtomicallyEachWay([this] { checkWriteTarget(GetParam()); });
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, AtomicWriteTargets,
    ::testing::Values(TargetCase{"regular", true}, TargetCase{"missing", true},
                      TargetCase{"link-to-regular", true}, TargetCase{"link-to-missing", true},
                      TargetCase{"fifo", false}, TargetCase{"socket", false},
                      TargetCase{"directory", false}, TargetCase{"link-to-fifo", false},
                      TargetCase{"link-to-link-to-fifo", false},
                      TargetCase{"link-to-socket", false}, TargetCase{"link-to-directory", false}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& c : name) {
        if (c == '-') c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace dv::platform::gio
