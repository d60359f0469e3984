// What only the desktop program's dialog has: the template laid out in dialog units of the
// dialog's face, text outside code page 932 refused where the code page is needed, and paths
// of any characters through a run and the store. The behaviours both programs share are the
// rule suite's.

#include "catalog/font_enum_scripted.h"
#include "catalog/font_list.h"
#include "resources/main_dialog_template.h"
#include "settings/key_store.h"
#include "support/file_bytes.h"
#include "ui/dialog_font.h"
#include "ui/dialog_services.h"
#include "ui/main_dialog_qt.h"

#include "dialog_store_reader.h"
#include "qt_offscreen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <sys/resource.h>

namespace {

struct TemplateRect {
    int Id;
    const char* English; // null for the icon
    const char* Japanese;
    int X, Y, Width, Height;
};
#define RECT_OF_CONTROL(kind, id, text, x, y, width, height)                                       \
    {id, MAIN_DIALOG_EN text, MAIN_DIALOG_JA text, x, y, width, height},
#define RECT_OF_ICON(icon, id, x, y, width, height) {id, nullptr, nullptr, x, y, width, height},
const TemplateRect TemplateRects[] = {MAIN_DIALOG_CONTROLS(RECT_OF_CONTROL, RECT_OF_ICON)};

class DesktopDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartOffscreenApplication("ui_desktop_dialog_test"); }

    void SetUp() override {
        ScriptFonts({{"Times New Roman", RomanFamily, 0, TrueTypeFontType},
                     {"MS Gothic-like", RomanFamily, 128, TrueTypeFontType}});
        DeleteStoreThroughKeyStore();
        Open();
    }
    void TearDown() override { DestroyMainDialog(); }

    void Open() {
        Dialog = ShowNewMainDialog();
        ASSERT_NE(Dialog, nullptr);
    }

    static QString TextOf(QWidget* widget) {
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            return label->text();
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            return button->text();
        }
        if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            return group->title();
        }
        return QString();
    }

    static QLineEdit* Edit(int id) { return qobject_cast<QLineEdit*>(ControlWidget(id)); }

    // The user pastes over the field's whole text.
    static void Paste(int id, const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        Edit(id)->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(Edit(id), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Edit(id), Qt::Key_V, Qt::ControlModifier);
    }

    // The user types at the end, each character as an input method commits it.
    static void Type(int id, const QString& text) {
        Edit(id)->setFocus(Qt::MouseFocusReason);
        Edit(id)->end(false);
        for (const QChar c : text) {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(Edit(id), &commit);
        }
    }

    QDialog* Dialog = nullptr;
};

// The language follows the user's: TAVIK_EXPECTED_LANGUAGE names the one this run's locale
// must give (ctest runs the test under a Japanese, an English and the C locale).
bool ExpectJapanese() {
    const char* expected = std::getenv("TAVIK_EXPECTED_LANGUAGE");
    EXPECT_NE(expected, nullptr) << "run by ctest, with the locale and the language it gives";
    return expected != nullptr && std::string(expected) == "ja";
}

TEST_F(DesktopDialog, TheDialogSpeaksTheUsersLanguage) {
    const bool japanese = ExpectJapanese();
    EXPECT_EQ(DialogInJapanese(), japanese);
    for (int i = 0; i < static_cast<int>(std::size(TemplateRects)); ++i) {
        SCOPED_TRACE(i);
        QWidget* widget = TemplateControlWidget(i);
        const TemplateRect& control = TemplateRects[i];
        if (control.English != nullptr && qobject_cast<QLineEdit*>(widget) == nullptr) {
            EXPECT_EQ(TextOf(widget).toStdString(), japanese ? control.Japanese : control.English);
        }
    }
    // Spot checks of the words themselves, independent of the template.
    EXPECT_EQ(TextOf(ControlWidget(IDOK)).toStdString(), japanese ? "実行(&G)" : "&Generate");
    EXPECT_EQ(TextOf(ControlWidget(IDC_DBCS)).toStdString(),
              japanese ? "日本語フォントも出力(&J)" : "List &Japanese fonts");
}

TEST_F(DesktopDialog, TheTemplateIsLaidOutInDialogUnitsOfItsFace) {
    const bool japanese = DialogInJapanese();
    char family[256];
    ASSERT_TRUE(DialogFaceName(japanese ? MAIN_DIALOG_FONT_NAME_JA : MAIN_DIALOG_FONT_NAME_EN,
                               japanese ? "ja" : "en", family, sizeof family));
    // The same face, whichever of its names (fontconfig gives the locale's) each side uses.
    const QFontInfo face(Dialog->font());
    EXPECT_EQ(face.family(), QFontInfo(QFont(QString::fromUtf8(family))).family()) << family;
    EXPECT_EQ(face.pointSize(), japanese ? MAIN_DIALOG_FONT_POINTS_JA : MAIN_DIALOG_FONT_POINTS_EN);

    // The dialog manager's base units: the average width of the 52 letters, the height.
    const QFontMetrics metrics(Dialog->font());
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const DialogUnits units = MainDialogUnits();
    EXPECT_EQ(units.BaseX, (letters / 26 + 1) / 2);
    EXPECT_EQ(units.BaseY, metrics.height());
    const auto x = [&](int dialogUnits) { return (dialogUnits * units.BaseX + 2) / 4; };
    const auto y = [&](int dialogUnits) { return (dialogUnits * units.BaseY + 4) / 8; };
    EXPECT_EQ(Dialog->size(), QSize(x(MAIN_DIALOG_WIDTH), y(MAIN_DIALOG_HEIGHT)));
    EXPECT_EQ(Dialog->windowTitle(), QStringLiteral(MAIN_DIALOG_CAPTION));

    // Every control in its place, wherever it hangs in the widget tree; the icon at its own
    // size in its frame, as an icon control sizes itself.
    for (int i = 0; i < static_cast<int>(std::size(TemplateRects)); ++i) {
        SCOPED_TRACE(i);
        const TemplateRect& control = TemplateRects[i];
        QWidget* widget = TemplateControlWidget(i);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(ControlId(widget), control.Id);
        EXPECT_EQ(widget->window(), Dialog);
        EXPECT_EQ(widget->mapTo(Dialog, QPoint(0, 0)), QPoint(x(control.X), y(control.Y)));
        if (control.English == nullptr) {
            const int frame = 2 * static_cast<QFrame*>(widget)->frameWidth();
            EXPECT_EQ(widget->size(), QSize(32 + frame, 32 + frame));
        } else {
            EXPECT_EQ(widget->size(), QSize(x(control.Width), y(control.Height)));
        }
    }
    EXPECT_EQ(TemplateControlWidget(static_cast<int>(std::size(TemplateRects))), nullptr);
}

// A sample goes into the catalogue in code page 932: a character it cannot hold is refused
// like a double-byte character while Japanese is off, typed (what is typed after it stays) or
// pasted (the paste is cut there); a size field refuses it as no digit.
TEST_F(DesktopDialog, CharactersOutsideCodePage932AreRefused) {
    struct Case {
        const char* What;
        int Field;
        bool Japanese;
        bool Typed; // else pasted over the field
        QString Text;
        QString Kept;
    } cases[] = {
        {"an accented letter typed, Japanese on", IDC_ADDSAMPLE, true, true,
         QStringLiteral("ab\u00e9cd"), QStringLiteral("abcd")},
        {"Hangul pasted between kanji", IDC_ADDSAMPLE, true, false,
         QStringLiteral("\u6f22\ud55c\u5b57"), QStringLiteral("\u6f22")},
        {"an emoji (two UTF-16 units) pasted, Japanese off", IDC_ADDSAMPLE, false, false,
         QStringLiteral("x\U0001F600y"), QStringLiteral("x")},
        {"kana and half-width kana stay", IDC_ADDSAMPLE, true, false,
         QStringLiteral("\u304b\uff76a"), QStringLiteral("\u304b\uff76a")},
        {"half-width kana are single bytes: they stay with Japanese off", IDC_ADDSAMPLE, false,
         false, QStringLiteral("\uff76\u304b"), QStringLiteral("\uff76")},
        {"a size with an accented digit-like letter", IDC_NAMESIZE, false, false,
         QStringLiteral("1\u00b22"), QStringLiteral("1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Open();
        if (c.Japanese) {
            QTest::mouseClick(ControlWidget(IDC_DBCS), Qt::LeftButton, Qt::NoModifier,
                              ControlWidget(IDC_DBCS)->rect().center());
        }
        if (c.Field == IDC_ADDSAMPLE && !c.Japanese) {
            // The field is disabled while Japanese is off: the program's own text instead.
            EnableControl(ControlWidget(IDC_ADDSAMPLE), 1);
        }
        if (c.Typed) {
            Edit(c.Field)->clear();
            Type(c.Field, c.Text);
        } else {
            Paste(c.Field, c.Text);
        }
        EXPECT_EQ(Edit(c.Field)->text(), c.Kept);
    }
}

// A path is the file system's bytes: any characters reach the file, the store and the next
// start as they were typed.
TEST_F(DesktopDialog, APathOfAnyCharactersIsRunStoredAndShownAgain) {
    const QString name = QStringLiteral("B\u00fccher \ud55c\uae00 \U0001F600.rtf");
    const std::string bytes = QFile::encodeName(name).toStdString();
    std::filesystem::remove(bytes);
    Paste(IDC_SAVEFILE, name);
    QTest::mouseClick(ControlWidget(IDOK), Qt::LeftButton, Qt::NoModifier,
                      ControlWidget(IDOK)->rect().center());
    EXPECT_EQ(ReadFile(bytes).rfind("{\\rtf1", 0), 0u);

    StoreKey key = 0;
    ASSERT_TRUE(OpenStoreKey("Software\\Brelmwick\\Tavik", &key));
    char stored[260];
    uint32_t size = 0;
    EXPECT_TRUE(ReadStorePath(key, "SaveFile", stored, sizeof stored, &size));
    CloseStoreKey(key);
    EXPECT_EQ(std::string(stored, size > 0 ? size - 1 : 0), bytes);

    Open();
    EXPECT_EQ(Edit(IDC_SAVEFILE)->text(), name);
    std::filesystem::remove(bytes);
}

// The chooser's path crosses into the dialog's buffer of 260 bytes: a path of 259 bytes fills
// it with its terminator; one of 260 is refused and leaves the buffer as it was, never cut to
// name another file, never written past its end. The buffer is exactly 260 bytes on the heap,
// so that a byte past it is caught.
// A write that fails (here past the file size limit, as ulimit -f sets it) says so under the
// run's first line, with the path and the C library's reason, in the dialog's language; the
// old file stays.
TEST_F(DesktopDialog, AFailedWriteNamesThePathAndTheReason) {
    const std::string path = "limited.rtf";
    WriteFile(path, "old");
    Paste(IDC_SAVEFILE, QString::fromStdString(path));
    std::string shown;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text().toStdString();
            box->accept();
        }
    });
    watch.start();
    void (*const before)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = {};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit small = {100, limit.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QTest::mouseClick(ControlWidget(IDOK), Qt::LeftButton, Qt::NoModifier,
                      ControlWidget(IDOK)->rect().center());
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, before);
    watch.stop();

    const bool japanese = ExpectJapanese();
    EXPECT_EQ(shown,
              std::string(japanese ? "ファイルを作成できません。\nファイルに書き込めません。'"
                                   : "Cannot create the file.\nCannot write '") +
                  path + "': " + std::strerror(EFBIG));
    EXPECT_EQ(ReadFile(path), "old");
    std::filesystem::remove(path);
}

TEST_F(DesktopDialog, AChosenPathFitsTheBufferWithItsTerminatorOrIsRefused) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray base = QFile::encodeName(folder.path()) + '/';
    const struct {
        const char* What;
        int Bytes;
        SaveFileChoice Choice;
    } cases[] = {
        {"259 bytes: the longest path the buffer holds", 259, SaveFileChosen},
        {"260 bytes: refused", 260, SaveFileFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const QByteArray path = base + QByteArray(c.Bytes - base.size() - 4, 'p') + ".rtf";
        ASSERT_EQ(path.size(), c.Bytes);
        const int capacity = 260;
        const std::unique_ptr<char[]> file(new char[capacity]);
        std::memset(file.get(), '#', capacity);
        const QByteArray initial = base + "tk.rtf";
        std::memcpy(file.get(), initial.constData(), static_cast<size_t>(initial.size()) + 1);
        const std::string before(file.get(), capacity);
        SaveFileRequest request = {IDS_RTF_FILTER, "*.rtf", "rtf", file.get(), capacity};

        bool answered = false;
        int waited = 0;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            // The user types the name once the chooser shows the initial one.
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* name = chooser != nullptr
                             ? chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                             : nullptr;
            auto* buttons = chooser != nullptr ? chooser->findChild<QDialogButtonBox*>() : nullptr;
            QPushButton* save =
                buttons != nullptr ? buttons->button(QDialogButtonBox::Save) : nullptr;
            const bool ready =
                save != nullptr && name != nullptr && name->text() == QStringLiteral("tk.rtf");
            if (!ready && (waited += 20) < 10000) {
                return;
            }
            poll.stop();
            if (!ready) {
                if (chooser != nullptr) {
                    chooser->reject(); // never shown as expected: the test fails, not hangs
                }
                return;
            }
            name->setText(QFile::decodeName(path.mid(base.size())));
            answered = true;
            save->click();
        });
        poll.start();
        EXPECT_EQ(ChooseSaveFile(Dialog, request), c.Choice);
        EXPECT_TRUE(answered);
        if (c.Choice == SaveFileChosen) {
            EXPECT_EQ(std::string(file.get()), path.toStdString());
        } else {
            EXPECT_EQ(std::string(file.get(), capacity), before);
        }
        EXPECT_FALSE(QFile::exists(QFile::decodeName(path))) << "choosing writes nothing";
    }
}

} // namespace
