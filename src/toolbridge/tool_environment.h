#pragma once

#include <string>
#include <vector>

#include "platform/bundle.h"
#include "platform/child_process.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/process_environment.h"

namespace dv::toolbridge {

// What the tool bridge reads from the machine. Tests aim it at a temporary home.
struct ToolEnvironment {
  const platform::ProcessEnvironment& process;
  const platform::FileSystem& files;
  const platform::Bundle& bundle;
  const platform::ChildProcesses& children;
  // The install directories, in search order; a leading "~" stands for the home directory.
  std::vector<std::string> directories{"~/.local/bin", "/opt/homebrew/bin", "/usr/local/bin"};
  // When set, every run writes one line to it (arguments, exit status, duration, bytes read).
  const platform::Log* verboseLog = nullptr;
};

}  // namespace dv::toolbridge
