#include "ui/desktop_program_qt.h"

#include "resources/resource_ids.h"
#include "resources/version.h"
#include "text/ansi_text.h"
#include "ui/desktop_arguments.h"
#include "ui/main_dialog_qt.h"
#include "ui/single_instance_qt.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDialog>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace {

enum { ExitNoDisplay = 1, ExitUsage = 64 }; // 64: sysexits' EX_USAGE, as tavik-catalog

const char HelpText[] =
    "usage: tavik [TOOLKIT OPTIONS]\n"
    "       tavik --help | --version\n"
    "Opens the dialog that writes an RTF catalogue of the installed TrueType faces\n"
    "(tavik-catalog writes the same catalogue from the command line).\n"
    "\n"
    "      --help       show this help\n"
    "      --version    show the version\n"
    "\n"
    "The toolkit's options apply, such as -platform NAME, -display DISPLAY (X11),\n"
    "-style NAME and -reverse.\n"
    "One copy runs per user and display: a later start brings it to the front.\n"
    "Exit status: 0 after Close (also when ended by SIGTERM or SIGINT) or when another\n"
    "copy was brought to the front, 1 the display cannot be opened, 64 a usage error.\n";

// Prints what the command line asks for, or its fault; -1 when the dialog is to open.
int AnswerCommandLine(const DesktopArguments& arguments) {
    switch (arguments.Problem) {
    case ArgumentsFine:
        break;
    case UnknownOption:
        std::fprintf(stderr, "tavik: %s: unknown option\n", arguments.Culprit);
        break;
    case MissingValue:
        std::fprintf(stderr, "tavik: %s: needs a value\n", arguments.Culprit);
        break;
    case UnexpectedArgument:
        std::fprintf(stderr, "tavik: %s: unexpected argument (tavik takes no file)\n",
                     arguments.Culprit);
        break;
    case NotAlone:
        std::fprintf(stderr, "tavik: %s takes no other argument\n", arguments.Culprit);
        break;
    }
    if (arguments.Problem != ArgumentsFine) {
        std::fputs("usage: tavik [TOOLKIT OPTIONS] | --help | --version\n", stderr);
        return ExitUsage;
    }
    if (arguments.Action == DesktopShowHelp) {
        std::fputs(HelpText, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (arguments.Action == DesktopShowVersion) {
        std::printf("tavik (Tavik) %s\n", TAVIK_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    return -1;
}

// While the application starts: the toolkit ends the process (qFatal, then abort) when no
// platform can start, which for a desktop program means that it has no display to open.
// That becomes a message and exit status 1.
bool StartingToolkit = false;
QtMessageHandler ToolkitHandler = nullptr;

void OnToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg && StartingToolkit) {
        std::fputs("tavik: cannot open display\n", stderr);
        _exit(ExitNoDisplay); // the half-made application is not taken down
    }
    if (ToolkitHandler != nullptr) {
        ToolkitHandler(type, context, text);
    }
}

// SIGTERM (the session ending, a kill) and SIGINT end the program as Close does, also while a
// message box or the chooser is open. The handler only writes to a pipe that the dialog's
// thread reads; it is then reset, so a second signal ends a program that is busy in a run.
int SignalPipe[2] = {-1, -1};

void OnEndSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(SignalPipe[1], &byte, 1);
}

// The windows over the dialog end as their Close would end them, innermost first, then the
// dialog ends with Close; their event loops return as the stack unwinds.
void EndOnSignal() {
    char bytes[16];
    while (read(SignalPipe[0], bytes, sizeof bytes) > 0) {
    }
    QWidget* dialog = OpenMainDialog();
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (modal == dialog) {
            break;
        }
        if (auto* window = qobject_cast<QDialog*>(modal)) {
            window->reject();
        } else {
            modal->close();
        }
        if (QApplication::activeModalWidget() == modal) {
            modal->hide(); // one that refused to close
        }
    }
    RaiseCommand(ControlWidget(IDCANCEL), ButtonClicked);
}

void EndOnSignals(QApplication& app) {
    if (pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return; // the signals keep their default: the process ends
    }
    auto* notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, EndOnSignal);
    struct sigaction action = {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// The processors this process may run on, read before its first thread starts.
cpu_set_t Processors;
bool OtherProcessors = false;

// A new thread may start on the processor of the thread that made it and take it over: the
// maker then waits, runnable, until the system moves one of them to an idle processor (4 to
// 5 ms in the middle of the toolkit's start here). Where there is another processor, a thread
// is started there instead; once it runs it may run anywhere (RunAnywhere).
bool StartElsewhere(pthread_t* thread, void* (*work)(void*)) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return false;
    }
    const int here = sched_getcpu();
    if (OtherProcessors && here >= 0) {
        cpu_set_t others = Processors;
        CPU_CLR(here, &others);
        pthread_attr_setaffinity_np(&attributes, sizeof others, &others);
    }
    const bool started = pthread_create(thread, &attributes, work, nullptr) == 0;
    pthread_attr_destroy(&attributes);
    return started;
}

void RunAnywhere() {
    if (OtherProcessors) {
        pthread_setaffinity_np(pthread_self(), sizeof Processors, &Processors);
    }
}

// What the dialog needs first and the toolkit does not, done on a thread of its own while
// the toolkit connects to the display: the dialog's face looked up (which loads the font
// configuration that the toolkit reads next) and the code page conversion's tables loaded.
void* PrepareDialog(void*) {
    RunAnywhere();
    LookUpMainDialogFaceAhead();
    char none[1];
    AnsiToUtf8("", none, sizeof none); // the first conversion loads the tables
    return nullptr;
}

// The toolkit's accessibility bridge (on X11 and Wayland) opens the session bus when the first
// control gets its text, and waits for it: for the connection, or where there is no bus, for
// an attempt to start one. Opened here first, on a thread of its own, the wait overlaps the
// building of the dialog; the bridge then finds the connection made.
bool BridgeUsesSessionBus() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

void* OpenSessionBus(void*) {
    RunAnywhere();
    QDBusConnection::sessionBus();
    return nullptr;
}

} // namespace

int RunDesktopProgram(int& argc, char** argv, void (*opened)(QDialog* dialog)) {
    const DesktopArguments arguments = ParseDesktopArguments(argc, argv);
    const int answered = AnswerCommandLine(arguments);
    if (answered >= 0) {
        return answered;
    }
    // A catalogue past the file size limit (ulimit -f) fails as "cannot create" and keeps
    // the old file, instead of ending the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    DialogInJapanese(); // read from the environment here, before the thread asks for it
    OtherProcessors =
        sched_getaffinity(0, sizeof Processors, &Processors) == 0 && CPU_COUNT(&Processors) > 1;
    pthread_t preparing;
    const bool prepared = StartElsewhere(&preparing, PrepareDialog);
    ToolkitHandler = qInstallMessageHandler(OnToolkitMessage);
    StartingToolkit = true;
    QApplication app(argc, argv);
    StartingToolkit = false;
    if (prepared) {
        pthread_join(preparing, nullptr);
    }
    QApplication::setApplicationName(QStringLiteral("tavik"));
    // The desktop entry the window belongs to (its icon and name in a task bar).
    QGuiApplication::setDesktopFileName(QStringLiteral("com.brelmwick.Tavik"));
    if (ClaimSingleInstance(arguments.Display) == AnotherCopy) {
        return 0;
    }
    pthread_t openingBus;
    const bool busOpening = BridgeUsesSessionBus() && StartElsewhere(&openingBus, OpenSessionBus);
    QDialog* dialog = CreateMainDialog();
    if (busOpening) {
        pthread_join(openingBus, nullptr);
    }
    if (dialog == nullptr) {
        ReleaseSingleInstance();
        return -1;
    }
    SetFrontWindow(dialog);
    EndOnSignals(app);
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
