#pragma once

// A ToolEnvironment aimed at a temporary home, with /opt/homebrew/bin and /usr/local/bin
// remapped to temporary directories and real child processes.

#include <memory>
#include <string>

#include "platform/posix/posix_platform.h"
#include "support/process_support.h"
#include "toolbridge/tool_environment.h"

namespace dv::testing {

class TestToolEnvironment {
 public:
  TestToolEnvironment() {
    map.add("/opt/homebrew/bin", root / "opt-homebrew-bin");
    map.add("/usr/local/bin", root / "usr-local-bin");
    process.home = root / "home dir";
    process.inherited = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
    makeDirectories(process.home);
  }

  toolbridge::ToolEnvironment env() const { return {process, files, bundle, children}; }
  const std::string& home() const { return process.home; }
  std::string homeTool() const { return process.home + "/.local/bin/glimmet"; }
  // Where a path of the machine really is in this test.
  std::string real(const std::string& path) const { return map(path); }
  // Places `fixtureName` (a fixture script, or an absolute program) at `location`.
  void install(const std::string& fixtureName, const std::string& location) const {
    linkTo(fixtureName[0] == '/' ? fixtureName : fixture(fixtureName), real(location));
  }

  TempDir root;
  PathMap map;
  FixedProcessEnvironment process;
  FakeBundle bundle;
  std::unique_ptr<platform::FileSystem> posixFiles = platform::posix::makeFileSystem();
  std::unique_ptr<platform::ChildProcesses> posixChildren = testing::linuxChildProcesses();
  RemappedFileSystem files{*posixFiles, map};
  RemappedChildProcesses children{*posixChildren, map};
};

}  // namespace dv::testing
