// Entry of the backend's tests that need the toolkit: GTK is initialised on the display that
// run-under-xvfb.sh provides, and the tests run on this, the main thread. Listing the tests needs
// no display.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display: run this test through run-under-xvfb.sh\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
