// The window's pictures as image resources shared by every toolkit: PNG
// files in controls/resources, built into the program by the build (see
// controls/CMakeLists.txt), so that the program needs no file beside it.
//
// Threading: any thread.
#pragma once

#include "controls/Controls.h"

#include <cstddef>

namespace orvella {

struct TPictureData {
  const unsigned char* Png = nullptr;
  std::size_t PngSize = 0;
};

// The PNG bytes of `picture`: the owl is 32 x 32, the buttons' pictures
// 16 x 16, all with an alpha channel. For a window drawn `percent` percent as
// large (a display of more than 96 DPI) the largest rendering the build made
// that is not larger than asked for: the Windows build keeps the pictures at
// 150 and 200 percent too, drawn from their SVG sources, so that they stay
// sharp; the Linux build only those at 100 percent.
TPictureData PictureData(TPictureId picture, int percent = 100);
// The side of `picture` in pixels at 100 percent.
inline int PictureSide(TPictureId picture) { return picture == TPictureId::Owl ? 32 : 16; }

}  // namespace orvella
