// render_pixmaps: a build step. Draws an SVG icon at square sizes into the file the status item
// hands to hosts that draw pixmaps (IconPixmap), so that the resident process needs no image
// library of its own.
//
// Usage: render_pixmaps OUTPUT SVG SIZE...
//
// The file: for each size in the order given, the width and the height as 32-bit big-endian
// integers, then width × height pixels, rows from the top, each pixel four bytes A, R, G, B (ARGB32
// in network byte order, not premultiplied), as the StatusNotifierItem protocol carries them.
// Written to a temporary name and renamed, so a failed run leaves no half file.

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void putBigEndian(std::string& out, std::uint32_t value) {
  out += static_cast<char>((value >> 24) & 0xff);
  out += static_cast<char>((value >> 16) & 0xff);
  out += static_cast<char>((value >> 8) & 0xff);
  out += static_cast<char>(value & 0xff);
}

bool render(const char* svg, int size, std::string& out) {
  GError* error = nullptr;
  GdkPixbuf* drawn = gdk_pixbuf_new_from_file_at_scale(svg, size, size, FALSE, &error);
  if (drawn == nullptr) {
    std::fprintf(stderr, "render_pixmaps: %s at %d px: %s\n", svg, size, error->message);
    g_error_free(error);
    return false;
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_add_alpha(drawn, FALSE, 0, 0, 0);  // a copy with alpha
  g_object_unref(drawn);
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  putBigEndian(out, static_cast<std::uint32_t>(width));
  putBigEndian(out, static_cast<std::uint32_t>(height));
  for (int y = 0; y < height; ++y) {
    const guchar* p = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x, p += 4) {  // R, G, B, A
      out += static_cast<char>(p[3]);
      out += static_cast<char>(p[0]);
      out += static_cast<char>(p[1]);
      out += static_cast<char>(p[2]);
    }
  }
  g_object_unref(pixbuf);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: render_pixmaps OUTPUT SVG SIZE...\n");
    return 2;
  }
  std::string out;
  for (int i = 3; i < argc; ++i) {
    char* end = nullptr;
    const long size = std::strtol(argv[i], &end, 10);
    if (*end != '\0' || size < 1 || size > 1024) {
      std::fprintf(stderr, "render_pixmaps: not a size: %s\n", argv[i]);
      return 2;
    }
    if (!render(argv[2], static_cast<int>(size), out)) return 1;
  }
  const std::string temporary = std::string(argv[1]) + ".tmp";
  GError* error = nullptr;
  if (!g_file_set_contents(temporary.c_str(), out.data(), static_cast<gssize>(out.size()),
                           &error) ||
      g_rename(temporary.c_str(), argv[1]) != 0) {
    std::fprintf(stderr, "render_pixmaps: cannot write %s: %s\n", argv[1],
                 error != nullptr ? error->message : g_strerror(errno));
    if (error != nullptr) g_error_free(error);
    g_unlink(temporary.c_str());
    return 1;
  }
  return 0;
}
