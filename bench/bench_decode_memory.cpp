// Peak and settled memory of decoding two large, valid status documents:
//   nested arrays  32 MiB of [[0,1,...],[...],...] in a member no report reads
//   many members   1,000,000 unknown members of the top-level object
// each with the streaming decoder (decodeStatus) and, for comparison, with a whole-document
// parse into a DOM, which is what the decoder did before. Each measurement runs in its own child
// process, so one cannot inherit another's heap. Figures in MiB of resident memory: the peak
// above what the document itself takes, what stays resident once document and result are freed,
// and what stays after the memory is handed back (malloc_trim).

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "reports/decode.h"

namespace {

double statusField(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0)
      return std::strtod(line.c_str() + prefix.size(), nullptr) / 1024;
  }
  return -1;
}

// Lets VmHWM start again from the current resident size.
void resetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

std::string nestedArrays(std::size_t bytes) {
  std::string doc = R"({"verdict":"active","history":[)";
  while (doc.size() < bytes) doc += "[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15],";
  doc += R"([]],"earnings":{"today_usd":"1.23","lifetime_usd":"45.60"}})";
  return doc;
}

std::string manyMembers(std::size_t members) {
  std::string doc = "{";
  for (std::size_t i = 0; i < members; ++i) doc += "\"m" + std::to_string(i) + "\":" + "1,";
  doc += R"("verdict":"active"})";
  return doc;
}

bool decodeWithDom(const std::string& doc) {
  nlohmann::json value = nlohmann::json::parse(doc.begin(), doc.end(), nullptr, false);
  return !value.is_discarded() && value.is_object() && value.contains("verdict");
}

void measure(const char* document, const char* decoder, std::string (*make)(),
             bool (*decode)(const std::string&)) {
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid != 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return;
  }
  std::optional<std::string> doc = make();
  const double size = static_cast<double>(doc->size()) / (1024 * 1024);
  const double before = statusField("VmRSS");
  resetPeak();
  const bool accepted = decode(*doc);
  const double peak = statusField("VmHWM") - before;
  doc.reset();
  const double kept = statusField("VmRSS") - before + size;
  ::malloc_trim(0);
  const double trimmed = statusField("VmRSS") - before + size;
  std::printf("%-14s %-10s %7.1f %9s %10.1f %10.1f %10.1f\n", document, decoder, size,
              accepted ? "yes" : "NO", peak, kept, trimmed);
  std::fflush(stdout);
  ::_exit(0);
}

}  // namespace

int main() {
  std::printf("%-14s %-10s %7s %9s %10s %10s %10s\n", "document", "decoder", "MiB", "accepted",
              "peak+", "freed", "trimmed");
  const auto arrays = [] { return nestedArrays(32u * 1024 * 1024); };
  const auto members = [] { return manyMembers(1000000); };
  const auto streaming = [](const std::string& d) {
    return dv::reports::decodeStatus(d).has_value();
  };
  measure("nested arrays", "streaming", arrays, streaming);
  measure("nested arrays", "DOM", arrays, decodeWithDom);
  measure("many members", "streaming", members, streaming);
  measure("many members", "DOM", members, decodeWithDom);
  return 0;
}
