// Entry of the end-to-end tests. The tests read the CLIPBOARD and decode icons through GTK, on
// the display that run-e2e.sh provides; listing the tests needs no display.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display: run the end-to-end tests through run-e2e.sh\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
