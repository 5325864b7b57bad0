// The program: sets the application up, creates the maintenance window and
// runs the message loop until the window is closed. Without a display it
// says so in one line and ends with exit code 2; an error while the window
// is created ends it with exit code 1 after the last-resort message.
#include "app/Application.h"
#include "app/foUppgradering.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

const char kNoDisplay[] =
    "Orvella2Upp: no display found; the window needs a graphical display (X11 or Wayland), "
    "for example: xvfb-run scripts/run\n";

bool unixSocketAnswers(const std::string& path, bool abstract) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const size_t offset = abstract ? 1 : 0;
  if (path.size() + offset >= sizeof address.sun_path) {
    ::close(fd);
    return false;
  }
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
  const bool answered = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
  ::close(fd);
  return answered;
}

// Whether a window can be shown: a platform chosen by the user, a Wayland
// socket, or an X display that answers (a display on another host is
// trusted as given).
bool displayAvailable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) return true;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland && *wayland) {
    std::string socket = wayland;
    if (socket[0] != '/') {
      const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      socket = std::string(runtime ? runtime : "") + "/" + socket;
    }
    struct stat st {};
    if (::stat(socket.c_str(), &st) == 0) return true;
  }
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  std::string name = display;
  const size_t colon = name.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string host = name.substr(0, colon);
  if (!host.empty() && host != "unix") return true;
  const std::string number = name.substr(colon + 1, name.find('.', colon) - colon - 1);
  if (number.empty()) return false;
  const std::string socket = "/tmp/.X11-unix/X" + number;
  return unixSocketAnswers(socket, false) || unixSocketAnswers(socket, true);
}

// While the application object starts, Qt's messages are held back: when the
// window system cannot be reached after all, one line says so instead of
// Qt's several lines and abort.
std::vector<std::pair<QtMsgType, std::string>> heldMessages;
QtMessageHandler previousHandler = nullptr;

void holdStartMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) {
    std::fputs(kNoDisplay, stderr);
    std::fflush(stderr);
    std::_Exit(2);
  }
  (void)context;
  heldMessages.emplace_back(type, message.toStdString());
}

}  // namespace

int main(int argc, char** argv) {
  if (!displayAvailable()) {
    std::fputs(kNoDisplay, stderr);
    return 2;
  }
  previousHandler = qInstallMessageHandler(holdStartMessages);
  QApplication application(argc, argv);
  qInstallMessageHandler(previousHandler);
  for (const auto& [type, text] : heldMessages) qt_message_output(type, QMessageLogContext(), QString::fromStdString(text));
  heldMessages.clear();

  PrepareApplication();
  const std::string module = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
  std::unique_ptr<TfmUppgradering> window;
  try {
    window = std::make_unique<TfmUppgradering>();
  } catch (const std::exception& error) {
    ShowLastResortError(error, module);
    return 1;
  }
  window->show();
  return application.exec();
}
