// The window's pictures as image resources shared by every toolkit: PNG
// files in controls/resources, built into the program by the build (see
// controls/CMakeLists.txt), so that the program needs no file beside it.
//
// Threading: any thread.
#pragma once

#include "controls/Controls.h"

#include <cstddef>

struct TPictureData {
  const unsigned char* Png = nullptr;
  std::size_t PngSize = 0;
};

// The PNG bytes of `picture`: the owl is 32 x 32, the buttons' pictures
// 16 x 16, all with an alpha channel.
TPictureData PictureData(TPictureId picture);
