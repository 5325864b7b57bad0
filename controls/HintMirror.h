// The application's hint: each time the message queue runs empty, the hint
// of the control under the mouse pointer (disabled controls included), or of
// the nearest enclosing control that has one, keeping the part after the
// first "|". When it differs from the current hint it becomes the current
// hint and OnHintChange comes. The toolkit's own pop-up windows for hints
// can be switched off.
//
// One implementation per toolkit: HintMirrorQt.cpp, HintMirrorWin32.cpp;
// HintMirror.cpp holds what they share.
//
// Threading: main thread only.
#pragma once

#include <functional>
#include <string>

namespace orvella {

class TControl;

class THintMirror {
 public:
  // The one mirror of the application, created on first use. REQUIRES: the
  // toolkit's application exists.
  static THintMirror* instance();

  // The current hint.
  const std::string& hint() const { return FHint; }

  // Whether hints may pop up in windows of their own (on by default).
  void setShowPopups(bool show);
  bool showPopups() const { return FShowPopups; }

  // The hint that `control` stands for: its own, else its nearest parent's,
  // the part after the first "|"; empty for no control.
  static std::string HintFor(const TControl* control);

  // Looks at the control under the pointer now (what idle time does).
  void update();

  std::function<void()> OnHintChange;

 private:
  THintMirror();
  // The control under the mouse pointer now; null for none of ours.
  static const TControl* controlUnderPointer();

  std::string FHint;
  bool FShowPopups = true;
};

}  // namespace orvella
