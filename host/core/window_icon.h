// The window's icon: the program's icon drawing at 32 × 32, as straight-alpha RGBA rows (4,096 bytes),
// made at build time (host/icon/make_icons.cpp) and carried in the program.
#pragma once

namespace tessalind {

struct WindowIcon {
  int width;
  int height;
  const unsigned char* rgba;
};

WindowIcon window_icon();

}  // namespace tessalind
