#include "ui/single_instance_qt.h"

#include "ui/display_key.h"
#include "ui/runtime_folder.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

const char FrontRequest[] = "front\n";
const char FrontAnswer[] = "shown\n";

namespace {

constexpr int StartWaitMs = 5000;  // a later start waits this long for the first to listen
constexpr int AnswerWaitMs = 3000; // and this long for its answer (a run answers after it)
constexpr int RetryMs = 20;
constexpr int MostClients = 8; // requests answered at once; more wait in the backlog

struct Client {
    int Socket;
    QSocketNotifier* Notifier;
    char Request[sizeof FrontRequest];
    size_t Length;
};

int LockFile = -1;
int Listener = -1;
QSocketNotifier* ListenerNotifier = nullptr;
char ListenPath[sizeof(sockaddr_un::sun_path)];
Client Clients[MostClients];
int ClientCount = 0;
QPointer<QWidget> FrontWindow;

void Warn(const char* text) {
    std::fprintf(stderr, "tavik: %s; running without the one-copy check\n", text);
}

void Close(int& descriptor) {
    if (descriptor >= 0) {
        close(descriptor);
        descriptor = -1;
    }
}

bool SocketAddress(const char* path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (std::strlen(path) >= sizeof address.sun_path) {
        return false;
    }
    std::strcpy(address.sun_path, path);
    return true;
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

void Forget(int index) {
    Client& client = Clients[index];
    // Called from the notifier's own signal: it goes once the signal has returned, and
    // watches nothing from now on (the descriptor's number may come back for another file).
    client.Notifier->setEnabled(false);
    client.Notifier->deleteLater();
    close(client.Socket);
    Clients[index] = Clients[--ClientCount];
    if (ClientCount < MostClients && ListenerNotifier != nullptr) {
        ListenerNotifier->setEnabled(true);
    }
}

// Reads what the client sent so far; once it is the whole request, answers it.
void Answer(int socket) {
    int index = 0;
    while (index < ClientCount && Clients[index].Socket != socket) {
        ++index;
    }
    if (index == ClientCount) {
        return;
    }
    Client& client = Clients[index];
    const ssize_t got =
        read(socket, client.Request + client.Length, sizeof client.Request - 1 - client.Length);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;
    }
    if (got > 0) {
        client.Length += static_cast<size_t>(got);
        client.Request[client.Length] = '\0';
        if (client.Length < sizeof FrontRequest - 1 &&
            std::strncmp(client.Request, FrontRequest, client.Length) == 0) {
            return; // a part of the request: the rest follows
        }
        if (std::strcmp(client.Request, FrontRequest) == 0) {
            BringToFront();
            [[maybe_unused]] const ssize_t sent =
                send(socket, FrontAnswer, sizeof FrontAnswer - 1, MSG_NOSIGNAL);
        }
    }
    Forget(index); // answered, ended, or something else than a request
}

void Accept() {
    while (ClientCount < MostClients) {
        const int socket = accept4(Listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0) {
            return; // none waiting (or it went away)
        }
        // Only the user's own programs may ask (the folder already keeps others out).
        ucred peer = {};
        socklen_t length = sizeof peer;
        if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
            peer.uid != getuid()) {
            close(socket);
            continue;
        }
        auto* notifier = new QSocketNotifier(socket, QSocketNotifier::Read, qApp);
        Clients[ClientCount++] = {socket, notifier, {}, 0};
        QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                         [socket] { Answer(socket); });
        Answer(socket); // the request may have come with the connection
    }
    ListenerNotifier->setEnabled(false); // until a client is done
}

void Listen(const char* path) {
    sockaddr_un address;
    if (!SocketAddress(path, address)) {
        std::fprintf(stderr,
                     "tavik: the socket name %s is too long; a later start cannot "
                     "bring this copy to the front\n",
                     path);
        return;
    }
    // The lock is ours, so no running copy uses the socket: one left by a crash goes.
    unlink(path);
    Listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (Listener < 0 ||
        bind(Listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        chmod(path, 0600) != 0 || listen(Listener, MostClients) != 0) {
        std::fprintf(stderr, "tavik: cannot listen on %s: %s\n", path, std::strerror(errno));
        Close(Listener);
        return;
    }
    std::strcpy(ListenPath, path);
    ListenerNotifier = new QSocketNotifier(Listener, QSocketNotifier::Read, qApp);
    QObject::connect(ListenerNotifier, &QSocketNotifier::activated, ListenerNotifier, Accept);
}

enum FrontAsked { Asked, NotListening, CannotAsk };

// Connects to the running copy and asks; waits for its answer (or for it to be busy: the
// request is taken, the answer comes later).
FrontAsked AskToFront(const char* path) {
    sockaddr_un address;
    if (!SocketAddress(path, address)) {
        return CannotAsk;
    }
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        return CannotAsk;
    }
    if (connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(socket);
        return NotListening; // not yet, or no longer (a crashed copy's socket)
    }
    FrontAsked result = NotListening;
    if (send(socket, FrontRequest, sizeof FrontRequest - 1, MSG_NOSIGNAL) ==
        static_cast<ssize_t>(sizeof FrontRequest - 1)) {
        result = Asked;
        pollfd answer = {socket, POLLIN, 0};
        while (poll(&answer, 1, AnswerWaitMs) < 0 && errno == EINTR) {
        }
    }
    close(socket);
    return result;
}

long MillisecondsSince(const timespec& start) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

} // namespace

InstanceClaim ClaimSingleInstance(const char* x11Display) {
    char folder[4096];
    char problem[2 * 4096 + 256];
    if (!FindRuntimeFolder(folder, sizeof folder, problem, sizeof problem)) {
        Warn(problem);
        return FirstCopy;
    }
    char key[128];
    const QByteArray platform = QGuiApplication::platformName().toUtf8();
    if (!DisplayKey(
            platform.constData(), x11Display != nullptr ? x11Display : std::getenv("DISPLAY"),
            std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_RUNTIME_DIR"), key, sizeof key)) {
        Warn("the display has no name");
        return FirstCopy;
    }
    char lockPath[sizeof folder + sizeof key + 16];
    char socketPath[sizeof lockPath];
    std::snprintf(lockPath, sizeof lockPath, "%s/tavik-%s.lock", folder, key);
    std::snprintf(socketPath, sizeof socketPath, "%s/tavik-%s.socket", folder, key);
    LockFile = open(lockPath, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (LockFile < 0) {
        std::snprintf(problem, sizeof problem, "cannot open %s: %s", lockPath,
                      std::strerror(errno));
        Warn(problem);
        return FirstCopy;
    }
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (flock(LockFile, LOCK_EX | LOCK_NB) == 0) {
            Listen(socketPath);
            return FirstCopy;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            std::snprintf(problem, sizeof problem, "cannot lock %s: %s", lockPath,
                          std::strerror(errno));
            Warn(problem);
            Close(LockFile);
            return FirstCopy;
        }
        // Another copy holds the lock: it is starting or shown. Ask it once it listens; if it
        // ends meanwhile, the lock is free and this start becomes the copy.
        const FrontAsked asked = AskToFront(socketPath);
        if (asked != NotListening || MillisecondsSince(start) > StartWaitMs) {
            Close(LockFile);
            return AnotherCopy;
        }
        usleep(RetryMs * 1000);
    }
}

void SetFrontWindow(QWidget* window) {
    FrontWindow = window;
}

void ReleaseSingleInstance() {
    while (ClientCount > 0) {
        Forget(ClientCount - 1);
    }
    delete ListenerNotifier;
    ListenerNotifier = nullptr;
    if (Listener >= 0) {
        unlink(ListenPath); // before the lock goes, so that it is never another copy's
        Close(Listener);
    }
    Close(LockFile);
}
