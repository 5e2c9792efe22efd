// libFuzzer target: the terminal script, built and read back.
//
// The input is a tool path (the first byte picks the subcommand). Reading back what
// terminalRunScript builds must give exactly its command line, and a POSIX shell splitting that
// line must find two words: the path, untouched, and the subcommand. The same bytes are also fed
// to the reader as a script of their own, which must never crash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/gio/terminal_command.h"
#include "toolbridge/terminal_script.h"

namespace {

// Word splitting of the quoting a POSIX shell applies to this kind of line: single-quoted runs
// taken literally, a backslash taking the next character literally, unquoted blanks separating
// words. Anything the line would need beyond that (expansions, operators) counts as a failure.
std::optional<std::vector<std::string>> shellWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\'') {
      const std::size_t close = line.find('\'', i + 1);
      if (close == std::string::npos) return std::nullopt;
      word.append(line, i + 1, close - i - 1);
      inWord = true;
      i = close;
    } else if (c == '\\') {
      if (i + 1 >= line.size()) return std::nullopt;
      word += line[++i];
      inWord = true;
    } else if (c == ' ') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else if (std::string_view("\"$`|&;<>()*?[#~\n\t").find(c) != std::string_view::npos) {
      return std::nullopt;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  (void)dv::platform::gio::commandLineFromScript(bytes);

  if (size == 0) return 0;
  const std::string word = (data[0] & 1) ? "update" : "watch";
  const std::string path = bytes.substr(1);
  if (path.find('\0') != std::string::npos) return 0;  // no path holds a NUL

  const std::string script = dv::toolbridge::terminalRunScript(path, word);
  const std::optional<std::string> line = dv::platform::gio::commandLineFromScript(script);
  if (!line) std::abort();
  const std::optional<std::vector<std::string>> words = shellWords(*line);
  if (!words || words->size() != 2 || (*words)[0] != path || (*words)[1] != word) std::abort();
  return 0;
}
