/*
 * Bundles the service interfaces into one aggregate of references, so its holder reaches them
 * without owning them, and every service must exist before the struct is built.
 */
#pragma once

#include "platform/alerts.h"
#include "platform/application.h"
#include "platform/bundle.h"
#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/color.h"
#include "platform/dispatch.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/login_item.h"
#include "platform/package_installer.h"
#include "platform/pasteboard.h"
#include "platform/preferences.h"
#include "platform/process_environment.h"
#include "platform/report_window.h"
#include "platform/script_runner.h"
#include "platform/status_item.h"
#include "platform/system_events.h"
#include "platform/workspace.h"

namespace dv::platform {

// Every platform service, passed to the controller once. The services outlive the controller.
struct Platform {
  // Initializers follow this declaration order, designated or not, and leaving out a reference
  // does not compile.
  Application& application;
  StatusBar& statusBar;
  Alerts& alerts;
  ReportWindows& reportWindows;
  Workspace& workspace;
  Pasteboard& pasteboard;
  ScriptRunner& scripts;
  LoginItem& loginItem;
  Preferences& preferences;
  Dispatch& dispatch;
  FileSystem& files;
  Bundle& bundle;
  ProcessEnvironment& environment;
  // With the POSIX implementation, destroying this service kills captures still waiting on the
  // main loop, and their callbacks are then not called.
  ChildProcesses& processes;
  Clock& clock;
  PackageInstaller& packages;
  SystemEvents& systemEvents;
  Log& log;
};

}  // namespace dv::platform
