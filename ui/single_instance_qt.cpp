#include "ui/single_instance_qt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

const char FrontRequest[] = "front\n";
const char FrontAnswer[] = "shown\n";

namespace {

constexpr int StartWaitMs = 5000;  // a later start waits this long for the first to listen
constexpr int AnswerWaitMs = 3000; // and this long for its answer (a run answers after it)
constexpr int RetryMs = 20;

int LockFile = -1;
QLocalServer* Server = nullptr;
QPointer<QWidget> FrontWindow;

// The display server and the display, as a part of a file name: "xcb-_0", "wayland-wayland-0",
// "offscreen". The screens of one X display (":0.0", ":0.1") are one display.
QString DisplayName() {
    const QString platform = QGuiApplication::platformName();
    QString display;
    if (platform == QLatin1String("xcb")) {
        display = qEnvironmentVariable("DISPLAY");
        const int colon = display.lastIndexOf(QLatin1Char(':'));
        const int dot = display.indexOf(QLatin1Char('.'), colon < 0 ? 0 : colon);
        if (colon >= 0 && dot > colon) {
            display.truncate(dot);
        }
    } else if (platform.startsWith(QLatin1String("wayland"))) {
        display = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
        display = display.mid(display.lastIndexOf(QLatin1Char('/')) + 1);
    }
    QString name = display.isEmpty() ? platform : platform + QLatin1Char('-') + display;
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                           (u >= '0' && u <= '9') || u == '-' || u == '.';
        if (!plain) {
            c = QLatin1Char('_');
        }
    }
    return name;
}

void Warn(const char* what, const QString& path) {
    std::fprintf(stderr, "tavik: %s %s: %s; running without the one-copy check\n", what,
                 QFile::encodeName(path).constData(), std::strerror(errno));
}

void BringToFront() {
    // A message box or the chooser over the dialog comes first, as it is what takes input.
    QWidget* window = QApplication::activeModalWidget();
    if (window == nullptr) {
        window = FrontWindow;
    }
    if (window == nullptr) {
        return;
    }
    if (window->isMinimized()) {
        window->showNormal();
    }
    window->raise();
    window->activateWindow(); // where the display server lets a program take the focus
}

void Answer(QLocalSocket* client) {
    if (!client->canReadLine()) {
        return;
    }
    if (client->readLine() == FrontRequest) {
        BringToFront();
        client->write(FrontAnswer);
        client->flush();
    }
    client->disconnectFromServer();
}

void Listen(const QString& socketPath) {
    // The lock is ours, so no running copy uses the socket: one left by a crash goes.
    QLocalServer::removeServer(socketPath);
    Server = new QLocalServer(qApp);
    Server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!Server->listen(socketPath)) {
        std::fprintf(stderr, "tavik: cannot listen on %s: %s\n",
                     QFile::encodeName(socketPath).constData(),
                     Server->errorString().toLocal8Bit().constData());
        return;
    }
    QObject::connect(Server, &QLocalServer::newConnection, Server, [] {
        while (QLocalSocket* client = Server->nextPendingConnection()) {
            QObject::connect(client, &QLocalSocket::readyRead, client,
                             [client] { Answer(client); });
            QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            Answer(client); // the request may have come with the connection
        }
    });
}

// True when a running copy took the request.
bool AskToFront(const QString& socketPath) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(RetryMs * 10)) {
        return false;
    }
    socket.write(FrontRequest);
    socket.waitForBytesWritten(AnswerWaitMs);
    socket.waitForReadyRead(AnswerWaitMs); // the answer, or the copy is busy: it comes later
    return true;
}

} // namespace

InstanceClaim ClaimSingleInstance() {
    // The user's own folder for such files ($XDG_RUNTIME_DIR; the toolkit makes and checks a
    // private one where it is not set).
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        errno = ENOENT;
        Warn("no runtime folder", QString());
        return FirstCopy;
    }
    const QString base = folder + QStringLiteral("/tavik-") + DisplayName();
    const QString socketPath = base + QStringLiteral(".socket");
    const QString lockPath = base + QStringLiteral(".lock");
    LockFile = open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (LockFile < 0) {
        Warn("cannot open", lockPath);
        return FirstCopy;
    }
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (flock(LockFile, LOCK_EX | LOCK_NB) == 0) {
            Listen(socketPath);
            return FirstCopy;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            Warn("cannot lock", lockPath);
            close(LockFile);
            LockFile = -1;
            return FirstCopy;
        }
        // Another copy holds the lock: it is starting or shown. Ask it once it listens; if it
        // ends meanwhile, the lock is free and this start becomes the copy.
        if (AskToFront(socketPath) || waited.elapsed() > StartWaitMs) {
            close(LockFile);
            LockFile = -1;
            return AnotherCopy;
        }
        QThread::msleep(RetryMs);
    }
}

void SetFrontWindow(QWidget* window) {
    FrontWindow = window;
}

void ReleaseSingleInstance() {
    delete Server; // closing removes the socket file
    Server = nullptr;
    if (LockFile >= 0) {
        close(LockFile);
        LockFile = -1;
    }
}
