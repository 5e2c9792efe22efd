#pragma once

// Helpers for tests that run real child processes against a temporary home.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/bundle.h"
#include "platform/child_process.h"
#include "platform/file_system.h"
#include "platform/process_environment.h"
#include "support/temp_dir.h"

namespace dv::testing {

// The child-process service as the program composes it on Linux: this process a subreaper, the
// kernel's run registry, the tool's exit heard through a process descriptor (`polling`: polled).
// Where capturesOnLoop(), runAndCapture goes through startCapture on a test loop.
std::unique_ptr<platform::ChildProcesses> linuxChildProcesses();
std::unique_ptr<platform::ChildProcesses> linuxPollingChildProcesses();

// The absolute path of a shell-script fixture in tests/fixtures.
std::string fixture(const std::string& name);

void writeFile(const std::string& path, const std::string& content, unsigned mode = 0644);
std::string readFile(const std::string& path);
void makeDirectories(const std::string& path);
// Places a link to `target` at `path`, creating the parent directories.
void linkTo(const std::string& target, const std::string& path);

// Entries of a NUL-terminated list (each entry followed by one NUL).
std::vector<std::string> splitNulTerminated(const std::string& text);
std::vector<std::string> splitLines(const std::string& text);

// True when this process has no child at all, running or unreaped.
bool hasNoChildren();
// Waits (up to a generous deadline) until `done` holds; returns whether it did.
bool eventually(const std::function<bool()>& done,
                std::chrono::seconds deadline = std::chrono::seconds(20));
// The number of descriptors this process has open.
int openDescriptorCount();

// A home directory and environment the test sets.
class FixedProcessEnvironment final : public platform::ProcessEnvironment {
 public:
  std::string home;
  std::vector<std::string> inherited;
  std::string homeDirectory() const override { return home; }
  std::vector<std::string> variables() const override { return inherited; }
};

class FakeBundle final : public platform::Bundle {
 public:
  std::optional<std::string> resources;
  std::string version = "0";
  std::optional<std::string> resourcesDirectory() const override { return resources; }
  std::string appVersion() const override { return version; }
};

// Rewrites path prefixes (such as "/opt/homebrew/bin") to temporary directories.
class PathMap {
 public:
  void add(std::string from, std::string to) {
    entries_.emplace_back(std::move(from), std::move(to));
  }
  std::string operator()(const std::string& path) const;

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

// The real file system seen through a PathMap.
class RemappedFileSystem final : public platform::FileSystem {
 public:
  RemappedFileSystem(platform::FileSystem& real, const PathMap& map) : real_(real), map_(map) {}
  bool isExecutableFile(const std::string& path) const override {
    return real_.isExecutableFile(map_(path));
  }
  platform::Result createDirectories(const std::string& path) override {
    return real_.createDirectories(map_(path));
  }
  platform::Result remove(const std::string& path) override { return real_.remove(map_(path)); }
  std::optional<std::string> copyToTemporary(const std::string& source,
                                             const std::string& directory) override {
    return real_.copyToTemporary(map_(source), map_(directory));
  }
  void removeStaleTemporaries(const std::string& directory, const std::string& source) override {
    real_.removeStaleTemporaries(map_(directory), map_(source));
  }
  std::optional<std::string> symlinkToTemporary(const std::string& target,
                                                const std::string& directory) override {
    return real_.symlinkToTemporary(map_(target), map_(directory));
  }
  platform::Result setPermissions(const std::string& path, unsigned mode) override {
    return real_.setPermissions(map_(path), mode);
  }
  platform::Result rename(const std::string& from, const std::string& to) override {
    return real_.rename(map_(from), map_(to));
  }

 private:
  platform::FileSystem& real_;
  const PathMap& map_;
};

// Real child processes whose executable path goes through a PathMap.
class RemappedChildProcesses final : public platform::ChildProcesses {
 public:
  RemappedChildProcesses(const platform::ChildProcesses& real, const PathMap& map)
      : real_(real), map_(map) {}
  platform::CaptureResult runAndCapture(const platform::CaptureRequest& request) const override {
    auto mapped = request;
    mapped.executable = map_(request.executable);
    return real_.runAndCapture(mapped);
  }
  void startCapture(const platform::CaptureRequest& request, CaptureDone done) const override {
    auto mapped = request;
    mapped.executable = map_(request.executable);
    real_.startCapture(mapped, std::move(done));
  }
  platform::Result launchDetached(const std::string& executable,
                                  const std::vector<std::string>& arguments) const override {
    return real_.launchDetached(map_(executable), arguments);
  }
  void terminateAll() const override { real_.terminateAll(); }

 private:
  const platform::ChildProcesses& real_;
  const PathMap& map_;
};

}  // namespace dv::testing
