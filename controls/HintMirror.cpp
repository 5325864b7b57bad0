/*
 * Finds the hint a control stands for by walking up its parents, and raises OnHintChange only when
 * the result changes.
 */
#include "controls/HintMirror.h"

#include "controls/Controls.h"

namespace orvella {

std::string THintMirror::HintFor(const TControl* control) {
  for (; control; control = control->parent()) {
    const std::string hint = control->hint();
    if (hint.empty()) continue;
    const size_t bar = hint.find('|');
    // "Save|Saves the file" gives "Saves the file"; a hint without a bar is kept whole.
    return bar == std::string::npos ? hint : hint.substr(bar + 1);
  }
  return {};
}

void THintMirror::update() {
  const std::string hint = HintFor(controlUnderPointer());
  if (hint == FHint) return;
  FHint = hint;
  if (OnHintChange) OnHintChange();
}

}  // namespace orvella
