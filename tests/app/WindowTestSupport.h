// What the window's tests share, on either toolkit: a private registry store
// (on Linux under a temporary XDG_CONFIG_HOME, on Windows the program's tree
// under HKEY_CURRENT_USER of the tests' own Wine prefix, emptied before and
// after), message boxes recorded instead of shown, and the window created and
// shown as the program does it.
#pragma once

#include "app/Application.h"
#include "app/Settings.h"
#include "app/foUppgradering.h"
#include "controls/GuiApplication.h"
#include "controls/TestInput.h"
#include "platform/Registry.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace orvella {

inline void PrintTo(const TPoint& point, std::ostream* out) { *out << '(' << point.X << ", " << point.Y << ')'; }
inline void PrintTo(const TRect& rect, std::ostream* out) {
  *out << '(' << rect.Left << ", " << rect.Top << ", " << rect.Width << " x " << rect.Height << ')';
}

struct RecordedBox {
  TMessageIcon Icon;
  std::string Title;
  std::string Text;
  TMessageButtons Buttons;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    configDir = testfiles::TemporaryFolder::makeTemporaryFolder("orv-window");
#ifdef _WIN32
    emptyProgramsTree();
#else
    ::setenv("XDG_CONFIG_HOME", configDir.string().c_str(), 1);
#endif
    SetMessagePresenter([this](TMessageIcon icon, const std::string& title, const std::string& text,
                               const TMessageButtons& buttons) {
      boxes.push_back({icon, title, text, buttons});
      if (answers.empty()) return buttons.front();
      const TMessageButton answer = answers.front();
      answers.erase(answers.begin());
      return answer;
    });
    PrepareApplication();
  }

  void TearDown() override {
    window.reset();
    SetMessagePresenter({});
    MovePointerTo({-500, -500});
#ifdef _WIN32
    emptyProgramsTree();
#endif
    std::filesystem::remove_all(configDir);
  }

#ifdef _WIN32
  static void emptyProgramsTree() { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Orvella"); }
#endif

  // The store the window uses, as TRegistry takes it.
  std::string storePath() const { return RegistryStorePath(); }

  // Writes a value into the store before the window is created.
  void store(const std::string& key, const std::string& name, const TRegValue& value) {
    TRegistry registry(storePath());
    ASSERT_TRUE(registry.OpenKey(key, true));
    registry.WriteValue(name, value);
  }
  void storeText(const std::string& key, const std::string& text) {
    store(key, kSettingValue, {TRegistryValueKind::String, text + std::string(1, '\0')});
  }
  std::string stored(const std::string& key, const std::string& name = kSettingValue) {
    TRegistry registry(storePath());
    if (!registry.OpenKey(key, false)) return "(no key)";
    if (!registry.ValueExists(name)) return "(no value)";
    return registry.ReadString(name);
  }

  TfmUppgradering& open() {
    window = std::make_unique<TfmUppgradering>();
    window->show();
    settle();
    return *window;
  }

  // Runs the message loop for a moment, as after a user's action: it
  // handles what is queued and runs empty (idle time) before it returns.
  static void settle(int milliseconds = 5) { RunMessageLoopFor(milliseconds); }

  // Puts the mouse pointer on `control` (its centre, or `at` in its
  // coordinates) and lets the loop run empty.
  static void pointAt(const TControl* control, TPoint at = {-1, -1}) {
    if (at == TPoint{-1, -1}) at = control->rect().center();
    MovePointerTo(control->mapToScreen(at));
    settle();
  }

  std::filesystem::path configDir;  // a folder of the test's own
  std::vector<RecordedBox> boxes;
  // The buttons pressed in the boxes to come, in order; a box beyond them is
  // answered with its first button.
  std::vector<TMessageButton> answers;
  std::unique_ptr<TfmUppgradering> window;
};

}  // namespace orvella
