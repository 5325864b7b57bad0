// The program. Without arguments: sets the application up, creates the
// maintenance window and runs the message loop until the window is closed.
// Without a display it says so in one line and ends with exit code 2; an
// error while the window is created ends it with exit code 1 after the
// last-resort message. With job options (CommandLine.h) it runs those jobs
// without a window or display and ends with 0 only when all succeeded, 1
// when one failed, and 2 for options it does not know.
#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/LineOutput.h"
#include "app/Unattended.h"
#include "app/foUppgradering.h"
#include "controls/GuiApplication.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orvella {

namespace {

const char kNoDisplay[] =
    "Orvella2Upp: no display found; the window needs a graphical display (X11 or Wayland), "
    "for example: xvfb-run scripts/run\n";

// The exit status of options the program does not know.
const int kUsageStatus = 2;

int runWithoutWindow(const TCommandLine& line, const std::vector<std::string>& arguments) {
  std::string commandLine = "Orvella2Upp";
  for (const std::string& argument : arguments) commandLine += " " + argument;
  TLineOutput output(commandLine);
  if (!line.Error.empty()) {
    output.Write("Orvella2Upp: " + line.Error);
    output.Write(UsageText());
    return kUsageStatus;
  }
  if (line.Help) {
    output.Write(UsageText());
    if (line.Jobs.empty()) return 0;
  }
  return RunUnattended(line.Jobs, [&](const std::string& text) { output.Write(text); });
}

}  // namespace

}  // namespace orvella

using namespace orvella;

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const TCommandLine line = ParseCommandLine(arguments);
  if (!line.Window) return runWithoutWindow(line, arguments);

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
