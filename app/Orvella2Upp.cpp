// The program: sets the application up, creates the maintenance window and
// runs the message loop until the window is closed. Without a display it
// says so in one line and ends with exit code 2; an error while the window
// is created ends it with exit code 1 after the last-resort message.
#include "app/Application.h"
#include "app/foUppgradering.h"
#include "controls/GuiApplication.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

namespace {

const char kNoDisplay[] =
    "Orvella2Upp: no display found; the window needs a graphical display (X11 or Wayland), "
    "for example: xvfb-run scripts/run\n";

}  // namespace

int main(int argc, char** argv) {
  if (!GuiDisplayAvailable()) {
    std::fputs(kNoDisplay, stderr);
    return 2;
  }
  TGuiApplication application(argc, argv, kNoDisplay);
  PrepareApplication();
  const std::string module = std::filesystem::path(argc > 0 ? argv[0] : "Orvella2Upp").filename().string();
  std::unique_ptr<TfmUppgradering> window;
  try {
    window = std::make_unique<TfmUppgradering>();
  } catch (const std::exception& error) {
    ShowLastResortError(error, module);
    return 1;
  }
  window->show();
  return application.run();
}
