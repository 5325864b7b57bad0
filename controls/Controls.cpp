// What every toolkit's controls share: the control tree and its ownership,
// the focus rules and the rules of the buttons' events. The toolkits' own
// parts are in ControlsQt.cpp and ControlsWin32.cpp, the drawing in
// DrawnControls.cpp.
#include "controls/Controls.h"

#include "controls/ControlRules.h"

// ---- the tree of controls ----------------------------------------------------

TControl::TControl(TControl* parent) : FParent(parent) {
  if (parent) parent->FChildren.push_back(this);
}

// The children go first, the last made first, each taking its own; then
// the control's window; then its place in its parent's list.
TControl::~TControl() {
  while (!FChildren.empty()) delete FChildren.back();
  FImpl.reset();
  if (FParent) std::erase(FParent->FChildren, this);
}

void TControl::adopt(std::unique_ptr<TControlImpl> impl) { FImpl.reset(impl.release()); }

void TControl::setFocusRule(TFocusRule rule) {
  FFocusRule = rule;
  ApplyFocusRule(*this, rule);
}

// ---- rules of events ---------------------------------------------------------

bool KeyClicksButton(TButtonKey key, bool withModifiers) {
  if (withModifiers) return false;
  return key == TButtonKey::Space || key == TButtonKey::Return || key == TButtonKey::Enter;
}

void PressButton(TPushButton& button, TMouseButton mouse) {
  if (button.isEnabled() && button.OnMouseDown) button.OnMouseDown(mouse);
}

bool TakesFocusByTab(TFocusRule rule) { return rule == TFocusRule::TabAndClick; }

bool TakesFocusByClick(TFocusRule rule) { return rule != TFocusRule::Never; }

// A disabled button is clicked neither by the user nor by the program.
void TPushButton::click() {
  if (isEnabled() && OnClick) OnClick();
}
