/*
 * Runs the FileSystem from makeFileSystem() against real files, each test in a temporary directory
 * of its own. Helpers outside that class prepare the files, and most results are checked with
 * direct system calls or helper reads, so the class does not vouch for itself. Replacing a file
 * takes two steps: make a uniquely named entry in the target's directory, then rename it over the
 * final name, as the symlink test does to the end.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/posix_platform.h"
#include "support/process_support.h"

namespace dv::platform::posix {
namespace {

// Names come in readdir() order, which is unspecified, so callers compare only a count or a single
// name. A directory that cannot be opened gives an empty list too.
std::vector<std::string> entriesOf(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(directory.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

// Anything at the path, a dangling link included.
bool occupied(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

class PosixFileSystemTest : public ::testing::Test {
 protected:
  std::unique_ptr<FileSystem> files = makeFileSystem();
  testing::TempDir dir;
};

TEST_F(PosixFileSystemTest, ExecutableFileIsAnExistingRegularFileWeMayExecute) {
  testing::writeFile(dir / "tool", "#!/bin/sh\n", 0755);
  testing::writeFile(dir / "plain", "text", 0644);
  testing::makeDirectories(dir / "directory");
  testing::linkTo(dir / "tool", dir / "link-to-tool");
  testing::linkTo(dir / "missing", dir / "dangling");
  testing::linkTo(dir / "directory", dir / "link-to-directory");
  EXPECT_TRUE(files->isExecutableFile(dir / "tool"));
  EXPECT_TRUE(files->isExecutableFile(dir / "link-to-tool"));
  EXPECT_FALSE(files->isExecutableFile(dir / "plain"));
  // Directories normally carry execute bits as well, so permission alone is not enough: the file
  // type has to be checked, after following links.
  EXPECT_FALSE(files->isExecutableFile(dir / "directory"));
  EXPECT_FALSE(files->isExecutableFile(dir / "link-to-directory"));
  EXPECT_FALSE(files->isExecutableFile(dir / "dangling"));
  EXPECT_FALSE(files->isExecutableFile(dir / "missing"));
  EXPECT_FALSE(files->isExecutableFile(""));
}

TEST_F(PosixFileSystemTest, CreateDirectoriesMakesMissingParentsAndAcceptsExistingOnes) {
  EXPECT_TRUE(files->createDirectories(dir / "a/b/c").ok());
  EXPECT_TRUE(occupied(dir / "a/b/c"));
  EXPECT_TRUE(files->createDirectories(dir / "a/b/c").ok());
  // Doubled and trailing slashes add no empty component to create.
  EXPECT_TRUE(files->createDirectories(dir / "a//b/d/").ok());
  EXPECT_TRUE(occupied(dir / "a/b/d"));
  testing::writeFile(dir / "file", "");
  // An existing path is accepted only if it is a directory; a file fails both as the last
  // component and as a parent.
  EXPECT_FALSE(files->createDirectories(dir / "file").ok());
  EXPECT_FALSE(files->createDirectories(dir / "file/below").ok());
  EXPECT_FALSE(files->createDirectories("").ok());
}

TEST_F(PosixFileSystemTest, CopyToTemporaryMakesAUniqueCopyBesideTheTarget) {
  std::string content(200000, '\0');
  // Multiplying by 7 goes through all 256 byte values before repeating (i = 37 gives 259, stored
  // as 3), so the content has zero bytes and line breaks that a text-minded copy would spoil.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  testing::writeFile(dir / "source", content);
  testing::makeDirectories(dir / "target");
  const auto first = files->copyToTemporary(dir / "source", dir / "target");
  const auto second = files->copyToTemporary(dir / "source", dir / "target");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test: the
  // copy lies inside the target directory.
  EXPECT_EQ(first->rfind(dir / "target/", 0), 0u);
  EXPECT_TRUE(testing::readFile(*first) == content);
  EXPECT_EQ(entriesOf(dir / "target").size(), 2u);
}

TEST_F(PosixFileSystemTest, AFailedCopyLeavesNoFileBehind) {
  testing::makeDirectories(dir / "target");
  testing::makeDirectories(dir / "a-directory");
  EXPECT_FALSE(files->copyToTemporary(dir / "missing", dir / "target"));
  // No regular file: nothing to copy.
  EXPECT_FALSE(files->copyToTemporary(dir / "a-directory", dir / "target"));
  EXPECT_TRUE(entriesOf(dir / "target").empty());
  testing::writeFile(dir / "source", "x");
  EXPECT_FALSE(files->copyToTemporary(dir / "source", dir / "no-such-directory"));
}

TEST_F(PosixFileSystemTest, PermissionsRenameAndRemove) {
  testing::writeFile(dir / "new", "new");
  testing::writeFile(dir / "old", "old");
  EXPECT_TRUE(files->setPermissions(dir / "new", 0755).ok());
  struct stat info {};
  ASSERT_EQ(stat((dir / "new").c_str(), &info), 0);
  // The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky.
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  EXPECT_TRUE(files->rename(dir / "new", dir / "old").ok());
  EXPECT_EQ(testing::readFile(dir / "old"), "new");
  EXPECT_FALSE(occupied(dir / "new"));
  // The earlier rename took "new" away, so both calls now meet a missing path and must fail.
  EXPECT_FALSE(files->rename(dir / "new", dir / "old").ok());
  EXPECT_FALSE(files->setPermissions(dir / "new", 0755).ok());
  testing::linkTo(dir / "old", dir / "link");
  // Removing a link takes the link itself and leaves the file it points to.
  EXPECT_TRUE(files->remove(dir / "link").ok());
  EXPECT_TRUE(occupied(dir / "old"));
  EXPECT_TRUE(files->remove(dir / "old").ok());
  EXPECT_FALSE(files->remove(dir / "old").ok());
  testing::writeFile(dir / "full/file", "");
  EXPECT_FALSE(files->remove(dir / "full").ok());
}

TEST_F(PosixFileSystemTest, SymlinkToTemporaryMakesAFreshLinkThatRenamesOverTheTarget) {
  testing::writeFile(dir / "tool", "#!/bin/sh\n", 0755);
  testing::makeDirectories(dir / "bin");
  testing::writeFile(dir / "bin/glimmet", "old copy", 0644);
  const std::optional<std::string> first = files->symlinkToTemporary(dir / "tool", dir / "bin");
  const std::optional<std::string> second = files->symlinkToTemporary(dir / "tool", dir / "bin");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  char target[4096] = {};
  // readlink() writes no terminator. Reading one byte less than the zero-filled array holds leaves
  // a NUL at the end.
  ASSERT_GT(::readlink(first->c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target), dir / "tool");
  ASSERT_TRUE(files->rename(*first, dir / "bin/glimmet").ok());
  // The old copy had mode 0644 and would fail here, so success shows that the link replaced it and
  // leads to the tool.
  EXPECT_TRUE(files->isExecutableFile(dir / "bin/glimmet"));
  EXPECT_TRUE(files->remove(*second).ok());
  // The first link was renamed and the second removed, so no temporary name may remain.
  EXPECT_EQ(entriesOf(dir / "bin"), (std::vector<std::string>{"glimmet"}));
  // No directory to put it in: nothing, and nothing made.
  EXPECT_EQ(files->symlinkToTemporary(dir / "tool", dir / "missing"), std::nullopt);
  EXPECT_FALSE(occupied(dir / "missing"));
}

}  // namespace
}  // namespace dv::platform::posix
