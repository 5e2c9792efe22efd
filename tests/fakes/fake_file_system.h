#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fakes/journal.h"
#include "platform/file_system.h"

namespace dv::fakes {

struct FakeNode {
  std::string content;
  unsigned mode = 0644;
  bool isDirectory = false;
  std::string linkTarget = {};  // set for a symbolic link, which then has no content of its own
  friend bool operator==(const FakeNode&, const FakeNode&) = default;
};

enum class FileOperation {
  createDirectories,
  remove,
  copyToTemporary,
  symlinkToTemporary,
  setPermissions,
  rename
};

// A virtual file system: absolute paths mapped to files and directories, with "/" always there.
// The current user counts as the owner of everything, so any execute bit makes a file
// executable. Every changing operation is journaled; an operation can be made to fail.
class FakeFileSystem : public platform::FileSystem {
 public:
  explicit FakeFileSystem(Journal& journal);

  bool isExecutableFile(const std::string& path) const override;
  platform::Result createDirectories(const std::string& path) override;
  platform::Result remove(const std::string& path) override;
  std::optional<std::string> copyToTemporary(const std::string& source,
                                             const std::string& directory) override;
  // Removes the temporaries copyToTemporary made in `directory` (".tmp-N"), as a start after a
  // crash finds them.
  void removeStaleTemporaries(const std::string& directory, const std::string& source) override;
  std::optional<std::string> symlinkToTemporary(const std::string& target,
                                                const std::string& directory) override;
  platform::Result setPermissions(const std::string& path, unsigned mode) override;
  platform::Result rename(const std::string& from, const std::string& to) override;

  // Set-up; missing parent directories are created.
  void addFile(const std::string& path, std::string content, unsigned mode);
  void addDirectory(const std::string& path);
  // Every later call of `operation` fails and changes nothing.
  void failOperation(FileOperation operation) { failing_.insert(operation); }

  std::optional<FakeNode> node(const std::string& path) const;
  // Anything (file, directory, link) at the path.
  bool exists(const std::string& path) const;
  // Every path that exists, directories included.
  std::vector<std::string> paths() const;

 private:
  bool fails(FileOperation operation) const { return failing_.count(operation) != 0; }
  bool isDirectory(const std::string& path) const;
  bool hasChildren(const std::string& path) const;

  Journal& journal_;
  std::map<std::string, FakeNode> nodes_;
  std::set<FileOperation> failing_;
  int temporaries_ = 0;
};

}  // namespace dv::fakes
