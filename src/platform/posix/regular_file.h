#pragma once

// Reading a file whose kind the user decides, not the application: a settings file, or the
// link it is, may lead to a FIFO, a socket, a device or a directory. A plain open() of a FIFO
// waits for a writer for ever, so the open never blocks, and what it opened is looked at before
// a byte is read: only a regular file is ever read; anything else is closed again at once.

#include <cstddef>
#include <string>

#include "platform/posix/spawn_setup.h"

namespace dv::platform::posix {

enum class FileProblem {
  none,
  missing,     // nothing at the path (or a dangling link): not worth a word
  notRegular,  // a FIFO, socket, device or directory: counts as absent
  unreadable,  // no permission, a link loop, a read error, ...
};

// A regular file open for reading (the descriptor is close-on-exec), or why there is none.
struct OpenedFile {
  FileDescriptor fd;
  std::size_t size = 0;  // its size when it was opened
  FileProblem problem = FileProblem::none;
  // For notRegular and unreadable, the line to tell the user: "Cannot read <path>: <why>".
  std::string message;
  bool ok() const { return problem == FileProblem::none; }
};

// Opens `path`, following symbolic links, when it leads to a regular file.
OpenedFile openRegularFile(const std::string& path);

// The whole of a regular file, or why it could not be read.
struct FileContents {
  std::string bytes;  // empty unless ok()
  FileProblem problem = FileProblem::none;
  std::string message;  // as OpenedFile::message
  bool ok() const { return problem == FileProblem::none; }
};

// Reads the whole of `path` through openRegularFile(): as many bytes as it held when it was
// opened (fewer when it shrank meanwhile), as GLib reads a file.
FileContents readRegularFile(const std::string& path);

// What a file of this st_mode is, in words for a message: "a FIFO", "a socket", "a directory",
// "a character device", ...; "a regular file" for one.
std::string describeFileType(unsigned mode);

}  // namespace dv::platform::posix
