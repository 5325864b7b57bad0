#include "controls/HintMirror.h"

#include "controls/Win32Support.h"

namespace orvella {

THintMirror* THintMirror::instance() {
  static THintMirror* mirror = nullptr;
  if (!mirror) mirror = new THintMirror();
  return mirror;
}

// "The message queue runs empty": the message loop runs the idle handler.
THintMirror::THintMirror() {
  SetIdleHandler([this] { update(); });
}

// The controls make no pop-up windows for hints.
void THintMirror::setShowPopups(bool show) { FShowPopups = show; }

const TControl* THintMirror::controlUnderPointer() {
  POINT point;
  if (!GetCursorPos(&point)) return nullptr;
  HWND window = WindowFromPoint(point);
  if (!window) return nullptr;
  // From the top-level window down, disabled controls included (which
  // WindowFromPoint passes over), hidden ones not.
  window = GetAncestor(window, GA_ROOT);
  for (;;) {
    POINT inside = point;
    ScreenToClient(window, &inside);
    HWND child = ChildWindowFromPointEx(window, inside, CWP_SKIPINVISIBLE);
    if (!child || child == window) break;
    window = child;
  }
  for (; window; window = GetParent(window))
    if (TControlImpl* impl = ImplOf(window)) return impl->Owner;
  return nullptr;
}

}  // namespace orvella
