// What every toolkit's controls share: the control tree and its ownership,
// the focus rules and the rules of the buttons' events. The toolkits' own
// parts are in ControlsQt.cpp and ControlsWin32.cpp, the drawing in
// DrawnControls.cpp.
#include "controls/Controls.h"

#include "controls/ControlRules.h"

#include <algorithm>

namespace orvella {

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

// ---- tabbed pages ----------------------------------------------------------

// Adding pages raises no OnChange: the first page added is selected.
TPage* TTabbedPages::addPage(const std::string& caption) {
  auto* page = new TPage(this);
  FPages.push_back(page);
  FCaptions.push_back(caption);
  PageAdded(*this, *page);
  if (FCurrent < 0) FCurrent = 0;
  for (int i = 0; i < count(); ++i) FPages[size_t(i)]->setVisible(i == FCurrent);
  PagesChanged(*this);
  return page;
}

// OnChange follows every change and never a selection of the page already
// selected. The new page shows before the old one goes, so nothing flashes
// between.
void TTabbedPages::setCurrentIndex(int index) {
  if (index < 0 || index >= count() || index == FCurrent) return;
  FCurrent = index;
  FPages[size_t(index)]->setVisible(true);
  for (int i = 0; i < count(); ++i)
    if (i != index) FPages[size_t(i)]->setVisible(false);
  PagesChanged(*this);
  if (OnChange) OnChange(index);
}

void TTabbedPages::selectNextPage(bool back) {
  if (count() == 0) return;
  setCurrentIndex((FCurrent + (back ? count() - 1 : 1)) % count());
}

void TTabbedPages::setHotTab(int index) {
  if (index == FHot) return;
  FHot = index;
  PagesChanged(*this);
}

void TTabbedPages::stepTab(int step) { setCurrentIndex(std::clamp(FCurrent + step, 0, count() - 1)); }

std::string TTabbedPages::tabText(int index) const { return FCaptions.at(size_t(index)); }

// ---- push buttons ------------------------------------------------------------

// A disabled button is clicked neither by the user nor by the program.
void TPushButton::click() {
  if (isEnabled() && OnClick) OnClick();
}

}  // namespace orvella
