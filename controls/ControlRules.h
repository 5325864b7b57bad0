// The rules of the controls' events, the same on every toolkit: the toolkit
// files turn their native events into these calls and do what they answer.
// Also what the shared controls ask of the toolkit the build chose
// (ControlsQt.cpp, ControlsWin32.cpp). Only controls/ includes it.
//
// Threading: main thread only.
#pragma once

#include "controls/Controls.h"

namespace orvella {

// The keys that matter to a focused push button.
enum class TButtonKey { Space, Return, Enter, Other };

// Whether `key`, pressed without Ctrl, Alt or Shift, clicks a focused
// button: space as every toolkit does, and Return and Enter too.
bool KeyClicksButton(TButtonKey key, bool withModifiers);
// A mouse button went down on `button`: OnMouseDown, only while it is
// enabled, before the click that may follow on release.
void PressButton(TPushButton& button, TMouseButton mouse);
// Whether a control of `rule` takes the focus by Tab, and by a click.
bool TakesFocusByTab(TFocusRule rule);
bool TakesFocusByClick(TFocusRule rule);

// The toolkit's part of TControl::setFocusRule: Tab and clicks give
// `control` the focus as `rule` says.
void ApplyFocusRule(TControl& control, TFocusRule rule);
// The toolkit's part of the tabbed pages: `page` was just added (it takes
// the page colour and the page area); the pages or the tab under the mouse
// changed (the row and the pane are drawn again).
void PageAdded(TTabbedPages& pages, TPage& page);
void PagesChanged(TTabbedPages& pages);

}  // namespace orvella
