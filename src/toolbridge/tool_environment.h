#pragma once

#include "platform/bundle.h"
#include "platform/child_process.h"
#include "platform/file_system.h"
#include "platform/process_environment.h"

namespace dv::toolbridge {

// What the tool bridge reads from the machine. Tests aim it at a temporary home.
struct ToolEnvironment {
  const platform::ProcessEnvironment& process;
  const platform::FileSystem& files;
  const platform::Bundle& bundle;
  const platform::ChildProcesses& children;
};

}  // namespace dv::toolbridge
