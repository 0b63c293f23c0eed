#include "platform/Application.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QResource>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "platform/Design.h"
#include "platform/Speech.h"
#include "platform/Window.h"
#include "platform/internal/Native.h"
#include "platform/internal/Style.h"

namespace {

Application* theApp = nullptr;
bool quitting = false;
int quitCode = 0;

// The arguments the toolkit runs with; the application object keeps and
// edits them, so they live as long as the process.
std::vector<std::string> toolkitArgs;
std::vector<char*> toolkitArgv;
int toolkitArgc = 0;

// The application's icon at each size it is built in, from raw RGBA pixels:
// decoding an image file would load every image-format plugin at start.
QIcon WindowIcon() {
  QIcon icon;
  const QDir dir(QStringLiteral(":/servalo/icon"));
  for (const QString& name : dir.entryList(QDir::Files)) {
    const QByteArray rgba = QResource(dir.filePath(name)).uncompressedData();
    const int side = int(std::lround(std::sqrt(double(rgba.size()) / 4)));
    if (side == 0 || qsizetype(side) * side * 4 != rgba.size()) continue;
    const QImage image(reinterpret_cast<const uchar*>(rgba.constData()), side, side, side * 4,
                       QImage::Format_RGBA8888);
    icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

// Requests to end (SIGTERM, SIGINT, SIGHUP) are taken on the user-interface
// thread: the handler only writes a byte into this pipe, which the event
// loop watches. The pipe stays open until the process ends, so that a
// request that comes while the program is already ending finds it still
// there (and nobody reading).
int endRequestPipe[2] = {-1, -1};

// The program's own quit takes milliseconds. A request that has waited
// this long was not carried out: the user-interface thread hangs (in a
// blocking call of the toolkit's, say). A further request then ends the
// process as the system would have without the handler, so that a hung
// program can still be ended as usual, while a second signal during an
// ordinary save changes nothing.
constexpr int64_t kUnansweredNanoseconds = int64_t(3) * 1000 * 1000 * 1000;
volatile sig_atomic_t endRequested = 0;
int64_t firstEndRequest = 0;  // written only by the handler, while the signals are blocked

void OnEndRequest(int signal) {
  const int savedErrno = errno;
  timespec clock{};
  ::clock_gettime(CLOCK_MONOTONIC, &clock);
  const int64_t now = int64_t(clock.tv_sec) * 1000 * 1000 * 1000 + clock.tv_nsec;
  if (!endRequested) {
    firstEndRequest = now;
    endRequested = 1;
  } else if (now - firstEndRequest >= kUnansweredNanoseconds) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(signal, &byDefault, nullptr);
    // Blocked while this handler runs: it ends the process once it returns.
    ::raise(signal);
  }
  const char byte = 0;
  [[maybe_unused]] const ssize_t written = ::write(endRequestPipe[1], &byte, 1);
  errno = savedErrno;
}

// Quits as the Quit menu item does, once no dialog runs a loop of its own:
// the handler that opened the dialog must return before its window goes.
// Each such dialog is answered as Escape would; a handler that opens
// another one after it has that one answered too.
void QuitWhenNoDialogRuns() {
  if (quitting) return;
  if (QThread::currentThread()->loopLevel() > 1) {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    else if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
    QTimer::singleShot(10, qApp, QuitWhenNoDialogRuns);
    return;
  }
  RuntimeQuit(0);
}

// Installs the handlers and has the event loop watch their pipe. A request
// while a quit is already under way (a second signal during the save) is
// ignored, unless the first has not been carried out for some seconds (see
// kUnansweredNanoseconds). A signal that the program was started with
// ignored (nohup, a script's background job) stays ignored.
void TakeEndRequests() {
  if (endRequestPipe[0] >= 0 || ::pipe2(endRequestPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(endRequestPipe[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
    char bytes[64];
    while (::read(endRequestPipe[0], bytes, sizeof bytes) > 0) {
    }
    static bool requested = false;
    if (quitting || std::exchange(requested, true)) return;
    QuitWhenNoDialogRuns();
  });
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction action {};
    if (::sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) continue;
    action = {};
    action.sa_handler = OnEndRequest;
    // One handler at a time: the first request's moment is written once.
    sigemptyset(&action.sa_mask);
    for (const int other : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace

Application::Application() = default;
Application::~Application() {
  if (theApp == this) theApp = nullptr;
}

int32_t Application::MajorVersion() const { return SERVALO_VERSION_MAJOR; }
int32_t Application::MinorVersion() const { return SERVALO_VERSION_MINOR; }
int32_t Application::BugVersion() const { return SERVALO_VERSION_BUG; }
std::string Application::ShortVersion() const { return SERVALO_SHORT_VERSION; }
std::string Application::LongVersion() const { return SERVALO_LONG_VERSION; }

void Application::AddMenuHandler(const std::string& itemName, const Delegate& handler) {
  menuHandlers_.emplace_back(itemName, RuntimeCheckMenuDelegate(itemName, handler));
}

bool Application::HasMenuHandler(const std::string& itemName) const {
  return std::any_of(menuHandlers_.begin(), menuHandlers_.end(), [&](const auto& h) { return h.first == itemName; });
}

bool Application::HandleMenuCommand(const std::string& itemName) {
  for (const auto& [name, fn] : menuHandlers_)
    if (name == itemName) return (*fn)();
  return false;
}

Runtime::Runtime(int& argc, char** argv) {
  DisplayProbe& probe = RuntimeDisplayProbe();
  ToolkitStart start = RuntimeToolkitArguments(argc, argv, probe);
  if (!start.failure.empty()) {
    // The toolkit would end the process by abort, with advice that does not
    // help; nothing has been read or written yet.
    std::fprintf(stderr, "%s\n", start.failure.c_str());
    std::exit(1);
  }
  toolkitArgs = std::move(start.arguments);
  toolkitArgv.clear();
  for (std::string& a : toolkitArgs) toolkitArgv.push_back(a.data());
  toolkitArgv.push_back(nullptr);
  toolkitArgc = int(toolkitArgs.size());
  new QApplication(toolkitArgc, toolkitArgv.data());
  probe.Release();
  RuntimeInstallStyle();
  // The toolkit takes its own options out of the arguments; hand the rest
  // back to the caller, as it would have done with the caller's own.
  if (toolkitArgc <= argc) {
    std::copy_n(toolkitArgv.begin(), toolkitArgc, argv);
    argv[toolkitArgc] = nullptr;
    argc = toolkitArgc;
  }
  QApplication::setQuitOnLastWindowClosed(false);
  RuntimeWatchModalWindows();
  QApplication::setApplicationName("Servalo");
  QApplication::setApplicationVersion(SERVALO_SHORT_VERSION);
  QGuiApplication::setDesktopFileName(QStringLiteral("servalo"));
  QApplication::setWindowIcon(WindowIcon());
  quitting = false;
  quitCode = 0;
}

Runtime::~Runtime() {
  RuntimeDiscardAllWindows();
  delete qApp;
}

int Runtime::Exit(int status) {
  RuntimeDiscardAllWindows();
  return status;
}

void RuntimeRegisterApplication(Application& app) { theApp = &app; }
Application* RuntimeApplication() { return theApp; }

int RuntimeRunEventLoop() {
  // From here on a request to end quits the application. Before the loop
  // runs nothing has been read, and such a request ends the process at once.
  TakeEndRequests();
  // A request to end that comes first leaves nothing to open.
  QTimer::singleShot(0, [] {
    if (theApp && !quitting) RuntimeGuard([] { theApp->Event_Open(); });
  });
  // The speech engine starts on its own thread once the first windows are
  // up, so that neither waits for the other.
  QTimer::singleShot(250, [] { RuntimePrepareSpeech(); });
  const int code = QApplication::exec();
  return quitting ? quitCode : code;
}

void RuntimeQuit(int exitCode) {
  quitCode = exitCode;
  if (quitting) return;
  quitting = true;
  // Close the open windows in the order they were opened, so the first
  // window's Close handler still finds the later ones where the operator
  // left them; a window that a Close handler opens is closed in a later
  // round.
  for (int round = 0; round < 8; ++round) {
    bool closedOne = false;
    for (Window* w : RuntimeOpenWindows())
      if (w->IsOpen() && !w->IsClosing()) {
        w->Close();
        closedOne = true;
      }
    if (!closedOne) break;
  }
  QCoreApplication::exit(quitCode);
}

bool RuntimeQuitting() { return quitting; }

void RuntimeProcessEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// Lets tests run several quits in one process.
void RuntimeResetCloseEvents();
void RuntimeResetQuit() {
  RuntimeResetCloseEvents();
  quitting = false;
  quitCode = 0;
}
int RuntimeQuitCode() { return quitCode; }
