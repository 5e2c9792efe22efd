/*
 * Checks the home directory and the variable list by changing this process's own environment
 * around the calls. One object is made before HOME changes and must follow each change, so
 * homeDirectory() cannot rely on a value kept from its creation.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/posix/posix_platform.h"

namespace dv::platform::posix {
namespace {

// Restores HOME when the test ends. Each test runs in a process of its own.
class HomeVariable {
 public:
  HomeVariable() {
    // The text is copied because a later setenv() may invalidate the pointer from getenv(). An
    // unset HOME leaves saved_ empty, which the destructor tells apart from a HOME set to nothing.
    if (const char* home = std::getenv("HOME")) saved_ = home;
  }
  ~HomeVariable() {
    if (saved_)
      setenv("HOME", saved_->c_str(), 1);
    else
      unsetenv("HOME");
  }

 private:
  std::optional<std::string> saved_;
};

// Trailing slashes go, but a lone "/" stays. Without a usable entry the result is empty, which the
// calling test asserts against.
std::string passwordDatabaseHome() {
  const passwd* entry = getpwuid(getuid());
  std::string home = entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home;
}

TEST(ProcessEnvironmentTest, HomeComesFromHomeWithoutATrailingSlash) {
  HomeVariable restore;
  const auto environment = makeProcessEnvironment();
  const std::pair<const char*, const char*> cases[] = {
      {"/home/someone", "/home/someone"},
      {"/home/someone/", "/home/someone"},
      {"/home/some one//", "/home/some one"},
      {"/", "/"},
  };
  for (const auto& [value, expected] : cases) {
    setenv("HOME", value, 1);
    EXPECT_EQ(environment->homeDirectory(), expected) << value;
  }
}

TEST(ProcessEnvironmentTest, WithoutAnAbsoluteHomeThePasswordDatabaseDecides) {
  HomeVariable restore;
  const auto environment = makeProcessEnvironment();
  const std::string expected = passwordDatabaseHome();
  ASSERT_FALSE(expected.empty());
  unsetenv("HOME");
  EXPECT_EQ(environment->homeDirectory(), expected);
  setenv("HOME", "", 1);
  EXPECT_EQ(environment->homeDirectory(), expected);
  setenv("HOME", "relative/home", 1);
  EXPECT_EQ(environment->homeDirectory(), expected);
}

TEST(ProcessEnvironmentTest, VariablesAreACopyOfThisProcesssEnvironment) {
  setenv("DV_ENVIRONMENT_PROBE", "a value = with spaces", 1);
  const auto variables = makeProcessEnvironment()->variables();
  // Unset before the list is examined, so the probe is found only if the list holds its own copy.
  unsetenv("DV_ENVIRONMENT_PROBE");
  EXPECT_EQ(
      std::count(variables.begin(), variables.end(), "DV_ENVIRONMENT_PROBE=a value = with spaces"),
      1);
  std::size_t count = 0;
  for (char** entry = environ; *entry != nullptr; ++entry) ++count;
  // The one extra entry is the probe, still in the list but no longer in environ.
  EXPECT_EQ(variables.size(), count + 1);
}

}  // namespace
}  // namespace dv::platform::posix
