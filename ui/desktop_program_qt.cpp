#include "ui/desktop_program_qt.h"

#include "resources/resource_ids.h"
#include "ui/main_dialog_qt.h"
#include "ui/single_instance_qt.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// SIGTERM (the session ending, a kill) and SIGINT close the dialog as Close does; the
// handler only writes to a pipe that the dialog's thread reads.
int SignalPipe[2] = {-1, -1};

void OnEndSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(SignalPipe[1], &byte, 1);
}

void CloseOnEndSignals(QApplication& app) {
    if (pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return; // the signals keep their default: the process ends
    }
    auto* notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char bytes[16];
        while (read(SignalPipe[0], bytes, sizeof bytes) > 0) {
        }
        RaiseCommand(ControlWidget(IDCANCEL), ButtonClicked);
    });
    struct sigaction action = {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace

int RunDesktopProgram(int& argc, char** argv, void (*opened)(QDialog* dialog)) {
    // A catalogue past the file size limit (ulimit -f) fails as "cannot create" and keeps
    // the old file, instead of ending the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavik"));
    // The desktop entry the window belongs to (its icon and name in a task bar).
    QGuiApplication::setDesktopFileName(QStringLiteral("com.brelmwick.Tavik"));
    if (ClaimSingleInstance() == AnotherCopy) {
        return 0;
    }
    QDialog* dialog = CreateMainDialog();
    if (dialog == nullptr) {
        ReleaseSingleInstance();
        return -1;
    }
    SetFrontWindow(dialog);
    CloseOnEndSignals(app);
    if (opened != nullptr) {
        opened(dialog);
    }
    dialog->show();
    dialog->activateWindow(); // the dialog comes to the front when it opens
    const int result = dialog->exec();
    DestroyMainDialog();
    ReleaseSingleInstance();
    return result;
}
