// Reading a file whose kind the user decides: only a regular file is read, and nothing else is
// waited on (a FIFO without a writer would hold a plain open() for good).

#include "platform/posix/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "support/process_support.h"

namespace dv::platform::posix {
namespace {

// The explicit length keeps the embedded NUL: 10 bytes before it, the NUL, then 9 more make 20.
// Built from the literal alone, the string would stop after 10.
const std::string kBytes("the bytes\n\0and after", 20);

// The name serves as the path below the test directory and, with its punctuation replaced, as the
// name of the test.
struct KindCase {
  const char* name;
  FileProblem problem;
  const char* says;  // what the message holds after "Cannot read <path>: "; empty: no message
  friend void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }
};

// Each case gets a fresh directory with every kind of file in it and then looks at one path.
class RegularFileTest : public ::testing::TestWithParam<KindCase> {
 protected:
  void SetUp() override {
    testing::writeFile(dir / "regular", kBytes, 0644);
    // No test opens the write end, so a blocking open of this FIFO for reading would hang.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    listening_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir / "socket";
    // sun_path is a small fixed array. The strict comparison leaves room for the terminator that
    // the copy below includes.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(::bind(listening_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listening_, 1), 0);
    testing::makeDirectories(dir / "directory");
    testing::writeFile(dir / "unreadable", "secret", 0000);
    // The last entry produces "link-to-link-to-fifo", a chain of two links, and "missing" gives a
    // dangling link.
    for (const char* target :
         {"regular", "missing", "fifo", "socket", "directory", "unreadable", "link-to-fifo"}) {
      testing::linkTo(dir / target, dir / (std::string("link-to-") + target));
    }
    // Each link names the other, so resolving either never ends and fails with ELOOP. A symlink
    // may name a path that does not exist yet, so the first can be made before the second.
    ASSERT_EQ(::symlink((dir / "loop-b").c_str(), (dir / "loop-a").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "loop-a").c_str(), (dir / "loop-b").c_str()), 0);
  }
  void TearDown() override {
    if (listening_ >= 0) ::close(listening_);
  }

  testing::TempDir dir;
  // Stays -1 if SetUp fails before the socket is made; TearDown runs even then and must not close
  // it.
  int listening_ = -1;
};

TEST_P(RegularFileTest, ReadsOnlyARegularFileAndSaysWhyNot) {
  const KindCase& c = GetParam();
  // Matches "link-to-unreadable" too, but not "loop-a", whose problem is also unreadable: a link
  // loop fails for root as well.
  if (std::string(c.name).find("unreadable") != std::string::npos && ::geteuid() == 0) {
    GTEST_SKIP() << "root reads a file of mode 0000";
  }
  const std::string path = dir / c.name;
  const FileContents read = readRegularFile(path);
  EXPECT_EQ(read.problem, c.problem);
  EXPECT_EQ(read.ok(), c.problem == FileProblem::none);
  if (c.problem == FileProblem::none) {
    EXPECT_EQ(read.bytes, kBytes);
  } else {
    EXPECT_EQ(read.bytes, "");
  }
  // An empty text is expected both for success and for a missing file, so absence is a problem
  // reported without a message.
  if (*c.says == 0) {
    EXPECT_EQ(read.message, "");
  } else {
    EXPECT_EQ(read.message, "Cannot read " + path + ": " + c.says);
  }

  // Opening alone must give the same verdict and the same message as reading.
  OpenedFile opened = openRegularFile(path);
  EXPECT_EQ(opened.problem, c.problem);
  EXPECT_EQ(opened.fd.valid(), c.problem == FileProblem::none);
  EXPECT_EQ(opened.message, read.message);
  if (opened.fd.valid()) {
    // Close-on-exec keeps the descriptor from passing to programs this process starts.
    EXPECT_NE(::fcntl(opened.fd.get(), F_GETFD) & FD_CLOEXEC, 0);
  }
}

// The link cases show that the kind is judged after links are followed. "regular/inside" uses a
// file as a directory, which counts as missing rather than unreadable.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RegularFileTest,
    ::testing::Values(KindCase{"regular", FileProblem::none, ""},
                      KindCase{"link-to-regular", FileProblem::none, ""},
                      KindCase{"missing", FileProblem::missing, ""},
                      KindCase{"link-to-missing", FileProblem::missing, ""},
                      KindCase{"regular/inside", FileProblem::missing, ""},
                      KindCase{"fifo", FileProblem::notRegular,
                               "it is a FIFO, not a regular file; it counts as absent"},
                      KindCase{"link-to-fifo", FileProblem::notRegular,
                               "it is a FIFO, not a regular file; it counts as absent"},
                      KindCase{"link-to-link-to-fifo", FileProblem::notRegular,
                               "it is a FIFO, not a regular file; it counts as absent"},
                      KindCase{"socket", FileProblem::notRegular,
                               "it is a socket, not a regular file; it counts as absent"},
                      KindCase{"link-to-socket", FileProblem::notRegular,
                               "it is a socket, not a regular file; it counts as absent"},
                      KindCase{"directory", FileProblem::notRegular,
                               "it is a directory, not a regular file; it counts as absent"},
                      KindCase{"link-to-directory", FileProblem::notRegular,
                               "it is a directory, not a regular file; it counts as absent"},
                      KindCase{"unreadable", FileProblem::unreadable, "Permission denied"},
                      KindCase{"link-to-unreadable", FileProblem::unreadable, "Permission denied"},
                      KindCase{"loop-a", FileProblem::unreadable,
                               "Too many levels of symbolic links"}),
    [](const auto& info) {
      std::string name = info.param.name;
      // GoogleTest allows only letters, digits and underscores in these names, so "regular/inside"
      // becomes "regular_inside". The results must stay distinct, or registration fails.
      for (char& ch : name) {
        if (ch == '-' || ch == '/') ch = '_';
      }
      return name;
    });

// The permission bits differ from line to line and must not affect the text; only the file type
// bits choose it.
TEST(DescribeFileType, NamesEachKind) {
  EXPECT_EQ(describeFileType(S_IFREG | 0644), "a regular file");
  EXPECT_EQ(describeFileType(S_IFDIR | 0755), "a directory");
  EXPECT_EQ(describeFileType(S_IFIFO | 0600), "a FIFO");
  EXPECT_EQ(describeFileType(S_IFSOCK | 0755), "a socket");
  EXPECT_EQ(describeFileType(S_IFCHR | 0666), "a character device");
  EXPECT_EQ(describeFileType(S_IFBLK | 0660), "a block device");
  EXPECT_EQ(describeFileType(S_IFLNK | 0777), "a symbolic link");
}

}  // namespace
}  // namespace dv::platform::posix
