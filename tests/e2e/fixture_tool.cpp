/*
 * Steers the fixture tool and reads back what its runs recorded, with files in one directory as
 * the only channel between them. The setters write or remove a file named after the query, so a
 * setting lasts until it is changed. In the other direction, files under runs/, named by pid, are
 * gathered into ToolRun values; each call reads the disk anew, so a ToolRun is a snapshot that
 * does not follow its process. Whether a recorded process still exists is asked of /proc instead.
 */
#include "fixture_tool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "desktop.h"
#include "support/desktop/desktop_support.h"

namespace dv::e2e {
namespace {

using dv::platform::testing::readFields;
using dv::platform::testing::writeFile;

const char* nameOf(Query query) {
  switch (query) {
    case Query::status:
      return "status";
    case Query::update:
      return "update";
    case Query::report:
      return "report";
    case Query::other:
      break;
  }
  return "other";
}

// A file that does not exist yields an empty list, so a run that has recorded no children can
// still be read.
std::vector<pid_t> pidsIn(const std::string& path) {
  std::vector<pid_t> pids;
  std::ifstream in(path);
  long pid = 0;
  while (in >> pid) pids.push_back(static_cast<pid_t>(pid));
  return pids;
}

int linesIn(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) ++count;
  return count;
}

}  // namespace

Query ToolRun::query() const {
  if (arguments.empty()) return Query::other;
  const std::string& first = arguments[0];
  if (first == "--json") return Query::status;
  if (first == "update") {
    // Only the check counts as an update query: {"update", "--check", "--json"} gives update,
    // while a bare {"update"} gives other.
    return arguments.size() > 1 && arguments[1] == "--check" ? Query::update : Query::other;
  }
  for (const char* report : {"earnings", "history", "daily", "weekly", "monthly", "yearly", "auth"})
    if (first == report) return Query::report;
  return Query::other;
}

FixtureTool::FixtureTool(std::string directory) : directory_(std::move(directory)) {
  ::mkdir(directory_.c_str(), 0755);
}

void FixtureTool::answer(Query query, const std::string& output) const {
  // Renamed into place: a run starting meanwhile reads the old answer or the new one.
  const std::string path = directory_ + "/" + nameOf(query) + ".out";
  writeFile(path + ".new", output);
  ::rename((path + ".new").c_str(), path.c_str());
}

void FixtureTool::complain(Query query, const std::string& errorOutput) const {
  const std::string path = directory_ + "/" + nameOf(query) + ".err";
  writeFile(path + ".new", errorOutput);
  ::rename((path + ".new").c_str(), path.c_str());
}

void FixtureTool::behave(Query query, const std::string& behaviour) const {
  const std::string path = directory_ + "/" + nameOf(query) + ".behaviour";
  writeFile(path + ".new", behaviour);
  ::rename((path + ".new").c_str(), path.c_str());
}

void FixtureTool::hold(Query query) const {
  writeFile(directory_ + "/hold-" + nameOf(query), "");
}

// Removing the file ends the hold; with no hold in place the unlink fails and nothing changes.
void FixtureTool::release(Query query) const {
  ::unlink((directory_ + "/hold-" + nameOf(query)).c_str());
}

std::vector<ToolRun> FixtureTool::runs() const {
  std::vector<ToolRun> runs;
  const std::string dir = directory_ + "/runs";
  std::vector<std::string> names;
  for (const std::string& name : dv::platform::testing::entries(dir)) {
    const std::string suffix = ".args";
    // The .args file is what makes a run visible: "4711.args" gives the id "4711", under which its
    // other files are looked up. The size test keeps the id from being empty, which std::stol
    // below would answer with an exception.
    if (name.size() > suffix.size() && name[0] != '.' && name.ends_with(suffix)) {
      names.push_back(name.substr(0, name.size() - suffix.size()));
    }
  }
  for (const std::string& id : names) {
    ToolRun run;
    run.pid = static_cast<pid_t>(std::stol(id));
    run.arguments = readFields(dir + "/" + id + ".args");
    run.self = readText(dir + "/" + id + ".self").value_or("");
    for (const std::string& variable : readFields(dir + "/" + id + ".env")) {
      // Split at the first '=', since a value may hold more of them: "A=b=c" gives A the value
      // "b=c".
      auto equals = variable.find('=');
      if (equals != std::string::npos) {
        run.environment[variable.substr(0, equals)] = variable.substr(equals + 1);
      }
    }
    run.children = pidsIn(dir + "/" + id + ".children");
    run.terminateRequests = linesIn(dir + "/" + id + ".signals");
    run.finished = exists(dir + "/" + id + ".done");
    runs.push_back(std::move(run));
  }
  return runs;
}

std::vector<ToolRun> FixtureTool::runs(Query query) const {
  std::vector<ToolRun> all = runs();
  std::vector<ToolRun> matching;
  for (ToolRun& run : all) {
    if (run.query() == query) matching.push_back(std::move(run));
  }
  return matching;
}

bool processGone(pid_t pid, pid_t application) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  // pid (comm) state ppid ...: comm may hold spaces and parentheses, so parse from the last ')'.
  auto close = line.rfind(')');
  if (close == std::string::npos) return true;
  std::istringstream rest(line.substr(close + 1));
  char state = 0;
  long parent = 0;
  rest >> state >> parent;
  // For "4711 (a) b) Z 1" the state is Z and the parent 1, so the process is gone unless the
  // application is pid 1. A zombie child of the application still counts as present, which exposes
  // a missing reap.
  return state == 'Z' && static_cast<pid_t>(parent) != application;
}

bool runGone(const ToolRun& run, pid_t application) {
  if (!processGone(run.pid, application)) return false;
  // Covers just the children recorded when the snapshot was taken, so take it after they have been
  // written.
  for (pid_t child : run.children) {
    if (!processGone(child, application)) return false;
  }
  return true;
}

}  // namespace dv::e2e
