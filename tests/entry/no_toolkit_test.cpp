// The resident executable links no toolkit: every shared library it needs, directly or through
// another library, is read from the dynamic loader's own resolution (ldd) and none may belong to
// GTK, GDK, X11/xcb, cairo, pango, GL or EGL. Nor ICU: its data library alone is megabytes of
// resident pages, and GLib, which the process has anyway, covers what its text needs.
//
// Usage: linux_no_toolkit_test EXECUTABLE [TOOLKIT_EXECUTABLE [ICU_EXECUTABLE]]. The second, an
// executable known to link GTK, checks that the detection sees a toolkit where there is one; the
// third, one known to link ICU, the same for ICU.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string gExecutable;
std::string gToolkitExecutable;
std::string gIcuExecutable;

// The library names in ldd's output: "\tlibfoo.so.1 => /path (0x...)", "\t/lib64/ld-linux…".
std::vector<std::string> parseLdd(const std::string& output) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(start, end - start);
    start = end + 1;
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    std::size_t last = line.find_first_of(" \t", first);
    std::string name = line.substr(first, last == std::string::npos ? last : last - first);
    if (std::size_t slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
    if (name.find(".so") != std::string::npos) names.push_back(name);
  }
  return names;
}

bool isToolkit(const std::string& library) {
  for (const char* prefix : {"libgtk", "libgdk", "libX", "libxcb", "libcairo", "libpango", "libGL",
                             "libEGL", "libOpenGL", "libepoxy", "libwayland"}) {
    if (library.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// Every library the loader maps for `executable`, recursively; nothing when ldd fails.
std::optional<std::vector<std::string>> neededLibraries(const std::string& executable) {
  std::string command = "ldd '" + executable + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string output;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  if (::pclose(pipe) != 0) return std::nullopt;
  return parseLdd(output);
}

bool isIcu(const std::string& library) {
  return library.rfind("libicu", 0) == 0;
}

std::vector<std::string> icuLibraries(const std::vector<std::string>& libraries) {
  std::vector<std::string> found;
  for (const std::string& library : libraries) {
    if (isIcu(library)) found.push_back(library);
  }
  return found;
}

std::vector<std::string> toolkitLibraries(const std::vector<std::string>& libraries) {
  std::vector<std::string> found;
  for (const std::string& library : libraries) {
    if (isToolkit(library)) found.push_back(library);
  }
  return found;
}

TEST(NoToolkit, LddLinesGiveLibraryNames) {
  std::string output =
      "\tlinux-vdso.so.1 (0x00007ffd)\n"
      "\tlibgio-2.0.so.0 => /lib/x86_64-linux-gnu/libgio-2.0.so.0 (0x00007f12)\n"
      "\tlibgtk-3.so.0 => /lib/x86_64-linux-gnu/libgtk-3.so.0 (0x00007f34)\n"
      "\t/lib64/ld-linux-x86-64.so.2 (0x00007f56)\n";
  EXPECT_EQ(parseLdd(output), (std::vector<std::string>{"linux-vdso.so.1", "libgio-2.0.so.0",
                                                        "libgtk-3.so.0", "ld-linux-x86-64.so.2"}));
}

TEST(NoToolkit, ToolkitLibrariesAreRecognised) {
  for (const char* library :
       {"libgtk-3.so.0", "libgdk-3.so.0", "libgdk_pixbuf-2.0.so.0", "libX11.so.6", "libXext.so.6",
        "libxcb.so.1", "libxcb-render.so.0", "libcairo.so.2", "libcairo-gobject.so.2",
        "libpango-1.0.so.0", "libpangocairo-1.0.so.0", "libGL.so.1", "libGLX.so.0", "libEGL.so.1",
        "libepoxy.so.0", "libwayland-client.so.0"}) {
    EXPECT_TRUE(isToolkit(library)) << library;
  }
  for (const char* library : {"libglib-2.0.so.0", "libgio-2.0.so.0", "libgobject-2.0.so.0",
                              "libdbusmenu-glib.so.4", "libstdc++.so.6", "libc.so.6"}) {
    EXPECT_FALSE(isToolkit(library)) << library;
  }
}

TEST(NoToolkit, TheExecutableNeedsNoToolkitLibrary) {
  ASSERT_FALSE(gExecutable.empty()) << "give the executable to check as the first argument";
  auto libraries = neededLibraries(gExecutable);
  ASSERT_TRUE(libraries) << "ldd cannot read " << gExecutable;
  // The libraries it does need are seen: the check is not passing on an empty list.
  EXPECT_NE(std::find_if(libraries->begin(), libraries->end(),
                         [](const std::string& name) { return name.rfind("libgio-2.0", 0) == 0; }),
            libraries->end());
  EXPECT_EQ(toolkitLibraries(*libraries), std::vector<std::string>{});
}

TEST(NoToolkit, IcuLibrariesAreRecognised) {
  for (const char* library : {"libicuuc.so.72", "libicudata.so.72", "libicui18n.so.72"}) {
    EXPECT_TRUE(isIcu(library)) << library;
  }
  for (const char* library : {"libglib-2.0.so.0", "libidn2.so.0", "libc.so.6"}) {
    EXPECT_FALSE(isIcu(library)) << library;
  }
}

TEST(NoToolkit, TheExecutableNeedsNoIcu) {
  ASSERT_FALSE(gExecutable.empty()) << "give the executable to check as the first argument";
  auto libraries = neededLibraries(gExecutable);
  ASSERT_TRUE(libraries) << "ldd cannot read " << gExecutable;
  EXPECT_EQ(icuLibraries(*libraries), std::vector<std::string>{});
}

TEST(NoToolkit, AToolkitExecutableIsCaught) {
  if (gToolkitExecutable.empty()) GTEST_SKIP() << "no executable linking GTK given";
  auto libraries = neededLibraries(gToolkitExecutable);
  ASSERT_TRUE(libraries) << "ldd cannot read " << gToolkitExecutable;
  auto found = toolkitLibraries(*libraries);
  EXPECT_NE(std::find(found.begin(), found.end(), "libgtk-3.so.0"), found.end());
}

TEST(NoToolkit, AnIcuExecutableIsCaught) {
  if (gIcuExecutable.empty()) GTEST_SKIP() << "no executable linking ICU given";
  auto libraries = neededLibraries(gIcuExecutable);
  ASSERT_TRUE(libraries) << "ldd cannot read " << gIcuExecutable;
  auto found = icuLibraries(*libraries);
  EXPECT_NE(std::find_if(found.begin(), found.end(),
                         [](const std::string& name) { return name.rfind("libicuuc", 0) == 0; }),
            found.end());
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc > 1) gExecutable = argv[1];
  if (argc > 2) gToolkitExecutable = argv[2];
  if (argc > 3) gIcuExecutable = argv[3];
  return RUN_ALL_TESTS();
}
