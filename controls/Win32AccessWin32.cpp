#include "controls/Win32Access.h"

#include "controls/Win32Support.h"

#include <algorithm>
#include <objidl.h>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

namespace orvella {

HWND Win32Window(const TControl* control) { return control ? control->impl().Window : nullptr; }

HWND Win32TabRow(const TTabbedPages* pages) { return pages->impl().Inner; }

// A form's client area; a control's whole window, as its geometry covers
// it (a field's top margin lies outside its client area).
HBITMAP CaptureWin32Picture(const TControl* control, SIZE& size) {
  HWND window = Win32Window(control);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  RECT client;
  GetClientRect(window, &client);
  if (control->parent()) {
    GetWindowRect(window, &client);
    OffsetRect(&client, -client.left, -client.top);
  }
  size = {client.right, client.bottom};
  HDC screen = control->parent() ? GetWindowDC(window) : GetDC(window);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // What the window has drawn, children included.
  const bool copied = BitBlt(memory, 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(window, screen);
  if (copied) return bitmap;
  DeleteObject(bitmap);
  return nullptr;
}

bool SaveWin32Picture(const TControl* control, const std::string& path) {
  SIZE size;
  HBITMAP bitmap = CaptureWin32Picture(control, size);
  if (!bitmap) return false;
  bool saved = false;
  {
    Gdiplus::Bitmap picture(bitmap, nullptr);
    // The PNG encoder of GDI+.
    const CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
    saved = picture.Save(WideText(path).c_str(), &png, nullptr) == Gdiplus::Ok;
  }
  DeleteObject(bitmap);
  return saved;
}

}  // namespace orvella
