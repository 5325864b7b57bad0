/*
 * Qt side of the application: it checks for a display from environment variables and socket
 * probes, creates the QApplication and runs nested event loops. The constructor installs
 * holdStartMessages only while the QApplication is being built. A fatal message during that time
 * prints the caller's one line and exits with code 2; other messages are stored and then replayed
 * through the handler that was there before.
 */
#include "controls/GuiApplication.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QTimer>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace orvella {

namespace {

// Connects a stream socket to `path` to see whether something listens there; with `abstract` the
// name goes after a leading zero byte (the zero-filled address leaves sun_path[0] at zero).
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
  // A file path's length counts its closing zero byte and an abstract name's does not: for
  // "/tmp/.X11-unix/X0" (17 bytes) the length is the header plus 18, or the header plus 1 + 17.
  const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
  const bool answered = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
  ::close(fd);
  return answered;
}

// While the application object starts, Qt's messages are held back: when the
// window system cannot be reached after all, one line says so instead of
// Qt's several lines and abort.
std::vector<std::pair<QtMsgType, std::string>> heldMessages;
const char* noDisplayMessage = "";

// A fatal message during startup ends the process at once with code 2, skipping destructors and
// exit handlers; every other message is kept for replay.
void holdStartMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg) {
    std::fputs(noDisplayMessage, stderr);
    std::fflush(stderr);
    std::_Exit(2);
  }
  heldMessages.emplace_back(type, message.toStdString());
}

}  // namespace

// A platform chosen by the user, a Wayland socket, or an X display that
// answers (a display on another host is trusted as given).
bool GuiDisplayAvailable() {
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
  // The display number lies between the last colon and the next dot: ":0.1" gives "0", "unix:12"
  // gives "12", and ":" gives nothing, so the result is false.
  const std::string number = name.substr(colon + 1, name.find('.', colon) - colon - 1);
  if (number.empty()) return false;
  const std::string socket = "/tmp/.X11-unix/X" + number;
  return unixSocketAnswers(socket, false) || unixSocketAnswers(socket, true);
}

struct TGuiApplication::TImpl {
  TImpl(int& argc, char** argv) : Application(argc, argv) {}
  QApplication Application;
};

TGuiApplication::TGuiApplication(int& argc, char** argv, const char* noDisplay) {
  noDisplayMessage = noDisplay;
  QtMessageHandler previous = qInstallMessageHandler(holdStartMessages);
  FImpl = new TImpl(argc, argv);
  // The previous handler is restored before the replay, so the held messages reach it instead of
  // being held again.
  qInstallMessageHandler(previous);
  for (const auto& [type, text] : heldMessages)
    qt_message_output(type, QMessageLogContext(), QString::fromStdString(text));
  heldMessages.clear();
}

TGuiApplication::~TGuiApplication() { delete FImpl; }

int TGuiApplication::run() { return FImpl->Application.exec(); }

void PrepareToolkit(const std::string& applicationName) {
  QApplication::setApplicationName(QString::fromStdString(applicationName));
  QApplication::setStyle("Fusion");
}

void RunMessageLoopFor(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

void MovePointerTo(TPoint screen) { QCursor::setPos(screen.X, screen.Y); }

}  // namespace orvella
