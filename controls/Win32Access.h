// For tests of the Win32 implementation only: the windows behind the
// controls, to send them what a user's mouse and keyboard send and to look
// at what they draw. The window's code never includes this header.
//
// Threading: main thread only.
#pragma once

#include "controls/Controls.h"

#include <windows.h>

#include <string>

namespace orvella {

// The window that stands for `control`.
HWND Win32Window(const TControl* control);
// The row of tabs of `pages`.
HWND Win32TabRow(const TTabbedPages* pages);
// The client area of `control` as it stands on the screen, as a bitmap the
// caller deletes; null when it cannot be copied. `size` gets its size.
HBITMAP CaptureWin32Picture(const TControl* control, SIZE& size);
// Saves the client area of `control` as it stands on the screen as a PNG
// file; false when that fails.
bool SaveWin32Picture(const TControl* control, const std::string& path);

}  // namespace orvella
