#include "qt_offscreen.h"

#include "ui/main_dialog_qt.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The offscreen platform says so for each window feature it lacks (raising, size hints).
void QuietOffscreenNotices(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
    if (!message.startsWith(QLatin1String("This plugin does not support"))) {
        qt_message_output(type, context, message);
    }
}

std::string OffscreenHome;

void RemoveOffscreenHome() {
    std::error_code ignored;
    std::filesystem::remove_all(OffscreenHome, ignored);
}

} // namespace

void StartOffscreenApplication(const char* name) {
    if (qApp != nullptr) {
        return;
    }
    // The program's settings and runtime folder, its own for the whole process: removed at its
    // exit, after any Qt object that may still use it, so without Qt.
    QTemporaryDir home;
    home.setAutoRemove(false);
    OffscreenHome = home.path().toStdString();
    std::atexit(RemoveOffscreenHome);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path()));
    qInstallMessageHandler(QuietOffscreenNotices);
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name), nullptr};
    new QApplication(argc, argv);
}

QDialog* ShowNewMainDialog() {
    DestroyMainDialog();
    QDialog* dialog = CreateMainDialog();
    if (dialog == nullptr) {
        return nullptr;
    }
    dialog->show();
    dialog->activateWindow();
    return QTest::qWaitForWindowActive(dialog) ? dialog : nullptr;
}
