/*
 * Keeps the whole tree as one sorted map from absolute path to node, so what lies in a directory
 * is found by path prefix. Operations that can fail journal the call first, then look for a
 * scripted failure, then check the tree, so a refused call still shows in the journal. Paths are
 * compared as plain text, without normalizing trailing slashes or dot segments.
 */
#include "fakes/fake_file_system.h"

#include <cstdio>
#include <utility>

namespace dv::fakes {
namespace {

// "/a/b" gives "/a", and "/a" gives "/". The root is its own parent, so callers that recurse on
// parents must stop at "/" themselves.
std::string parentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::string octal(unsigned mode) {
  char buffer[16];
  // Pads to four digits, so 0755 is journaled as "0755" and 04755 as "4755".
  std::snprintf(buffer, sizeof buffer, "%04o", mode);
  return buffer;
}

}  // namespace

FakeFileSystem::FakeFileSystem(Journal& journal) : journal_(journal) {
  // A rename to "/x" looks up "/" as a directory, so the root has to be in the map from the start.
  nodes_["/"] = FakeNode{"", 0755, true};
}

bool FakeFileSystem::isExecutableFile(const std::string& path) const {
  const auto it = nodes_.find(path);
  if (it == nodes_.end()) return false;
  // Like stat(2), a link is followed (one level is all the tests need).
  if (!it->second.linkTarget.empty()) return isExecutableFile(it->second.linkTarget);
  // 0111 covers the execute bits of owner, group and others: 0644 leaves 0 here, while 0755 leaves
  // 0111.
  return !it->second.isDirectory && (it->second.mode & 0111) != 0;
}

bool FakeFileSystem::exists(const std::string& path) const {
  return nodes_.count(path) != 0;
}

bool FakeFileSystem::isDirectory(const std::string& path) const {
  const auto it = nodes_.find(path);
  return it != nodes_.end() && it->second.isDirectory;
}

bool FakeFileSystem::hasChildren(const std::string& path) const {
  // The closing slash keeps siblings apart: "/a" searches for "/a/", which "/ab" does not match.
  // Descendants sort together from the prefix on, so looking at the first key not below it is
  // enough.
  const std::string prefix = path == "/" ? "/" : path + "/";
  const auto it = nodes_.lower_bound(prefix);
  return it != nodes_.end() && it->first.starts_with(prefix);
}

platform::Result FakeFileSystem::createDirectories(const std::string& path) {
  journal_.record("files.createDirectories " + path);
  if (fails(FileOperation::createDirectories)) return platform::Result::failure();
  if (path == "/" || isDirectory(path)) return platform::Result::success();
  if (exists(path)) return platform::Result::failure();  // a file is in the way
  // Missing ancestors are made first, and each level journals its own call: "/a/b" in an empty
  // tree records "/a/b", "/a" and "/", in that order.
  if (!createDirectories(parentOf(path)).ok()) return platform::Result::failure();
  nodes_[path] = FakeNode{"", 0755, true};
  return platform::Result::success();
}

platform::Result FakeFileSystem::remove(const std::string& path) {
  journal_.record("files.remove " + path);
  if (fails(FileOperation::remove) || !exists(path) || path == "/")
    return platform::Result::failure();
  if (isDirectory(path) && hasChildren(path)) return platform::Result::failure();
  nodes_.erase(path);
  return platform::Result::success();
}

std::optional<std::string> FakeFileSystem::copyToTemporary(const std::string& source,
                                                           const std::string& directory) {
  journal_.record("files.copyToTemporary " + source + " " + directory);
  if (fails(FileOperation::copyToTemporary)) return std::nullopt;
  const auto it = nodes_.find(source);
  if (it == nodes_.end() || it->second.isDirectory || !isDirectory(directory)) return std::nullopt;
  // The counter is shared with symlinkToTemporary and never goes back, so a number is not reused
  // after its temporary was renamed or removed. Refused calls return earlier and use up no number.
  const std::string path = directory + "/.tmp-" + std::to_string(++temporaries_);
  // Like mkstemp: readable and writable by the owner only.
  nodes_[path] = FakeNode{it->second.content, 0600, false};
  return path;
}

void FakeFileSystem::removeStaleTemporaries(const std::string& directory,
                                            const std::string& source) {
  journal_.record("files.removeStaleTemporaries " + directory + " " + source);
  const std::string prefix = directory + "/.tmp-";
  for (auto it = nodes_.begin(); it != nodes_.end();) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. erase returns the next entry, so the loop never steps from an erased one. Temporary
    // links share the prefix and are removed too.
    it = it->first.rfind(prefix, 0) == 0 ? nodes_.erase(it) : std::next(it);
  }
}

std::optional<std::string> FakeFileSystem::symlinkToTemporary(const std::string& target,
                                                              const std::string& directory) {
  journal_.record("files.symlinkToTemporary " + target + " " + directory);
  if (fails(FileOperation::symlinkToTemporary) || !isDirectory(directory)) return std::nullopt;
  const std::string path = directory + "/.tmp-" + std::to_string(++temporaries_);
  FakeNode link;
  link.mode = 0777;
  // The target is stored without being looked up, so a link may point to a path that does not
  // exist.
  link.linkTarget = target;
  nodes_[path] = std::move(link);
  return path;
}

platform::Result FakeFileSystem::setPermissions(const std::string& path, unsigned mode) {
  journal_.record("files.setPermissions " + path + " " + octal(mode));
  if (fails(FileOperation::setPermissions)) return platform::Result::failure();
  const auto it = nodes_.find(path);
  if (it == nodes_.end()) return platform::Result::failure();
  // Keeps the permission, setuid, setgid and sticky bits and drops file type bits: 0100755 is
  // stored as 0755.
  it->second.mode = mode & 07777;
  return platform::Result::success();
}

platform::Result FakeFileSystem::rename(const std::string& from, const std::string& to) {
  journal_.record("files.rename " + from + " " + to);
  if (fails(FileOperation::rename)) return platform::Result::failure();
  const auto it = nodes_.find(from);
  if (it == nodes_.end() || !isDirectory(parentOf(to))) return platform::Result::failure();
  // As with rename(2), a file never replaces a directory.
  if (isDirectory(to) && !it->second.isDirectory) return platform::Result::failure();
  // The node is taken out before the new path is written. Renaming a path to itself therefore
  // keeps the node, which erasing last would lose.
  FakeNode moved = std::move(it->second);
  nodes_.erase(it);
  nodes_[to] = std::move(moved);
  return platform::Result::success();
}

// Set-up calls write no journal line and ignore scripted failures. An existing file at the path is
// overwritten.
void FakeFileSystem::addFile(const std::string& path, std::string content, unsigned mode) {
  addDirectory(parentOf(path));
  nodes_[path] = FakeNode{std::move(content), mode, false};
}

void FakeFileSystem::addDirectory(const std::string& path) {
  if (path == "/" || isDirectory(path)) return;
  addDirectory(parentOf(path));
  nodes_[path] = FakeNode{"", 0755, true};
}

std::optional<FakeNode> FakeFileSystem::node(const std::string& path) const {
  const auto it = nodes_.find(path);
  if (it == nodes_.end()) return std::nullopt;
  return it->second;
}

// Paths come in map order, so a directory precedes what it contains.
std::vector<std::string> FakeFileSystem::paths() const {
  std::vector<std::string> out;
  for (const auto& [path, node] : nodes_) out.push_back(path);
  return out;
}

}  // namespace dv::fakes
