#pragma once

// The test's side of the fixture glimmet (tests/e2e/fixtures/glimmet): what it answers, how it
// behaves, and what it recorded about each run. All of it lives in the desktop's fixture
// directory.

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dv::e2e {

// The invocations the application makes, told apart by their arguments.
enum class Query { status, update, report, other };

struct ToolRun {
  pid_t pid = 0;
  std::vector<std::string> arguments;
  std::string self;  // the path it was started as
  std::map<std::string, std::string> environment;
  std::vector<pid_t> children;  // processes the run started
  int terminateRequests = 0;    // SIGTERMs it received
  bool finished = false;        // ended on its own
  Query query() const;
};

class FixtureTool {
 public:
  explicit FixtureTool(std::string directory);

  void answer(Query query, const std::string& output) const;
  // Standard error of a normal run, written after its output.
  void complain(Query query, const std::string& errorOutput) const;
  // "normal", "nonzero", "garbage", "huge", "huge-padded" or "hang" (see the script).
  void behave(Query query, const std::string& behaviour) const;
  // While held, runs of `query` wait before they answer.
  void hold(Query query) const;
  void release(Query query) const;

  std::vector<ToolRun> runs() const;
  std::vector<ToolRun> runs(Query query) const;

 private:
  std::string directory_;
};

// Whether the process is gone: no longer there, or only a zombie that its parent (not the
// application, which must reap its children) will collect.
bool processGone(pid_t pid, pid_t application);

// Whether `run` and everything it started are gone.
bool runGone(const ToolRun& run, pid_t application);

}  // namespace dv::e2e
