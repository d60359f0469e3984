// The dialog driver over Qt Widgets on the offscreen platform: dialog 107 as the desktop
// program builds it (ui/main_dialog_qt.h), the real per-user file store in a private
// configuration folder, and input as a user gives it: keys and mouse clicks through the
// toolkit's event delivery (so shortcuts, focus and the edits' own handling take part),
// double-byte characters committed by an input method, pastes from the clipboard.
//
// The toolkit has no open status of an input method that a program could read: the dialog
// keeps one for all its controls (ui/main_dialog_qt.h), and an edit is open where that
// status is and the edit takes the input method, as the platform's input method asks it.
// The user's switch goes through the only switch there is, the dialog's.

#include "dialog_driver.h"
#include "dialog_store_reader.h"
#include "qt_offscreen.h"

#include "resources/resource_ids.h"
#include "settings/key_store.h"
#include "ui/main_dialog.h"
#include "ui/main_dialog_qt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cctype>
#include <deque>
#include <filesystem>
#include <iconv.h>

namespace {

QPointer<QDialog> Dialog;
int EndResult = DialogStillOpen;
std::vector<SeenMessageBox> MessageBoxes;
std::vector<SeenChooser> Choosers;
std::deque<ChooserAnswer> Answers;
QTimer* Watcher = nullptr;
std::vector<QPointer<QWidget>> Handled; // every window the watcher answered

// Code page 932 and the toolkit's text, converted here on their own rather than by the
// code under test.
std::string Convert(const char* to, const char* from, const std::string& text) {
    iconv_t cd = iconv_open(to, from);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string out(4 * text.size() + 4, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* at = &out[0];
    size_t outLeft = out.size();
    while (inLeft > 0 && iconv(cd, &in, &inLeft, &at, &outLeft) == static_cast<size_t>(-1)) {
        // Not a character of the other side: the code page's default character, as a
        // dialog manager shows it.
        ++in;
        --inLeft;
        *at++ = '?';
        --outLeft;
    }
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

QString Shown(int id, const std::string& text) {
    if (id == IDC_SAVEFILE) {
        return QFile::decodeName(QByteArray::fromStdString(text));
    }
    return QString::fromStdString(Convert("UTF-8", "CP932", text));
}

std::string Held(int id, const QString& text) {
    if (id == IDC_SAVEFILE) {
        return QFile::encodeName(text).toStdString();
    }
    return Convert("CP932", "UTF-8", text.toStdString());
}

QWidget* Item(int id) {
    return Dialog != nullptr ? ControlWidget(id) : nullptr;
}

// A control a user can reach: the dialog is shown and the control enabled.
bool Usable(QWidget* control) {
    return Dialog != nullptr && Dialog->isVisible() && control != nullptr && control->isEnabled();
}

bool IsHandled(QWidget* window) {
    for (const QPointer<QWidget>& handled : Handled) {
        if (handled == window) {
            return true;
        }
    }
    return false;
}

QAbstractButton* ButtonOfRole(QDialogButtonBox* box, QDialogButtonBox::ButtonRole role) {
    for (QAbstractButton* button : box->buttons()) {
        if (box->buttonRole(button) == role) {
            return button;
        }
    }
    return nullptr;
}

void AnswerMessageBox(QMessageBox* box, SeenMessageBox& seen) {
    seen.Text = box->text().toStdString();
    seen.Caption = box->windowTitle().toStdString();
    seen.Buttons = static_cast<int>(box->buttons().size());
    seen.ShowsIcon = box->icon() != QMessageBox::NoIcon || !box->iconPixmap().isNull() ? 1 : 0;
    QAbstractButton* button = box->button(QMessageBox::Yes);
    if (button == nullptr && !box->buttons().isEmpty()) {
        button = box->buttons().constFirst();
    }
    if (button != nullptr) {
        QTest::mouseClick(button, Qt::LeftButton);
    } else {
        box->close();
    }
}

void AnswerChooserWindow(QFileDialog* chooser) {
    SeenChooser seen;
    for (const QString& filter : chooser->nameFilters()) {
        seen.FileTypes.push_back(filter.toStdString());
    }
    const QString first = chooser->nameFilters().value(0);
    const int open = first.lastIndexOf(QLatin1Char('('));
    const int close = first.lastIndexOf(QLatin1Char(')'));
    if (open >= 0 && close > open) {
        seen.Pattern = first.mid(open + 1, close - open - 1).toStdString();
    }
    seen.DefaultExtension = chooser->defaultSuffix().toStdString();
    auto* nameEdit = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    EXPECT_NE(nameEdit, nullptr) << "the toolkit's own chooser, with its name field";
    if (nameEdit != nullptr) {
        seen.InitialName = QFile::encodeName(nameEdit->text()).toStdString();
    }
    seen.AskedToReplace = 0;
    Choosers.push_back(seen);

    ChooserAnswer answer = {ChooserAnswer::Cancel, ""};
    if (!Answers.empty()) {
        answer = Answers.front();
        Answers.pop_front();
    }
    auto* buttons = chooser->findChild<QDialogButtonBox*>();
    if (answer.What == ChooserAnswer::Confirm && nameEdit != nullptr && buttons != nullptr) {
        nameEdit->setFocus();
        nameEdit->selectAll();
        QTest::keyClicks(nameEdit, QFile::decodeName(QByteArray::fromStdString(answer.Typed)));
        QTest::mouseClick(ButtonOfRole(buttons, QDialogButtonBox::AcceptRole), Qt::LeftButton);
    } else if (buttons != nullptr) {
        QTest::mouseClick(ButtonOfRole(buttons, QDialogButtonBox::RejectRole), Qt::LeftButton);
    } else {
        chooser->reject();
    }
}

// Answers every message box and chooser that has come up since the last look.
void LookAtWindows() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == Dialog || !window->isVisible() || IsHandled(window)) {
            continue;
        }
        if (auto* chooser = qobject_cast<QFileDialog*>(window)) {
            Handled.push_back(window);
            // Answered from a timer of its own: confirming may open the chooser's question,
            // which this watcher must then be free to answer.
            QPointer<QFileDialog> later(chooser);
            QTimer::singleShot(0, chooser, [later] {
                if (later != nullptr) {
                    AnswerChooserWindow(later);
                }
            });
        } else if (auto* box = qobject_cast<QMessageBox*>(window)) {
            Handled.push_back(window);
            SeenMessageBox seen;
            if (qobject_cast<QFileDialog*>(box->parentWidget()) != nullptr) {
                // The chooser's own question: whether to replace the existing file.
                EXPECT_FALSE(Choosers.empty());
                if (!Choosers.empty()) {
                    Choosers.back().AskedToReplace = 1;
                }
                AnswerMessageBox(box, seen);
            } else {
                EXPECT_EQ(box->parentWidget(), Dialog.data()) << "a box not owned by the dialog";
                AnswerMessageBox(box, seen);
                MessageBoxes.push_back(seen);
            }
        }
    }
}

// Whether a button shows itself pressed: an access key presses its button as a click that
// shows, down at once and clicked from a timer a moment later.
bool AButtonIsDown() {
    for (QWidget* widget : QApplication::allWidgets()) {
        const auto* button = qobject_cast<QAbstractButton*>(widget);
        if (button != nullptr && button->isDown()) {
            return true;
        }
    }
    return false;
}

// Runs one action of the user; what it opens is answered while it waits, and what it sets
// off later (the click of a button that an access key pressed) is waited for, however long a
// loaded machine takes to get to it.
template <typename Action> void Act(Action action) {
    action();
    EXPECT_TRUE(QTest::qWaitFor([] { return !AButtonIsDown(); }, 30000))
        << "a pressed button was never clicked";
    QCoreApplication::processEvents();
    // When a window over the dialog closes, a window manager gives the dialog the activation
    // (and so the focus) back; the offscreen platform has none to do it.
    bool alone = true;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        alone = alone && (window == Dialog || !window->isVisible());
    }
    if (DialogIsOpen() && alone && QApplication::activeWindow() != Dialog) {
        Dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Dialog));
    }
}

void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    if (Dialog == nullptr || !Dialog->isVisible()) {
        return;
    }
    QWidget* target =
        QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : Dialog.data();
    Act([&] { QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers); });
}

void EnsureApplication() {
    if (qApp != nullptr) {
        return;
    }
    StartOffscreenApplication("ui_dialog_qt_test");
    // Message boxes and choosers open inside the action that opens them; a timer answers
    // them from within their own modal loop.
    Watcher = new QTimer(qApp);
    Watcher->setInterval(10);
    QObject::connect(Watcher, &QTimer::timeout, Watcher, LookAtWindows);
    Watcher->start();
}

} // namespace

void ResetDialogDriver() {
    EnsureApplication();
    CloseDialog();
    DeleteStoreThroughKeyStore();
    Answers.clear();
}

bool DialogShowsJapanese() {
    EnsureApplication();
    return DialogInJapanese(); // which the locale chooses: the desktop dialog's test checks it
}

bool FieldsHoldJapanese() {
    return true; // the logic's texts are code page 932 whatever the locale
}

void PresetStore(const StoredOptions& options) {
    DeleteStoreThroughKeyStore();
    if (!options.Present) {
        return;
    }
    StoreKey key = 0;
    ASSERT_EQ(CreateStoreKey(StoredOptionsKey, &key), 1); // the key alone, when no value is stored
    for (int i = 0; i < options.ValueCount && i < 6; ++i) {
        // The path as a path and the sample as text, as the settings store them.
        const std::string* text = StoredText(options, i);
        const int written =
            text == nullptr ? WriteStoreNumber(key, StoredValueNames[i], *StoredNumber(options, i))
            : text == &options.SaveFile ? WriteStorePath(key, StoredValueNames[i], text->c_str())
                                        : WriteStoreString(key, StoredValueNames[i], text->c_str());
        EXPECT_EQ(written, 1) << StoredValueNames[i];
    }
    CloseStoreKey(key);
}

StoredOptions ReadStore() {
    return ReadStoreThroughKeyStore();
}

void OpenDialog() {
    EnsureApplication();
    CloseDialog();
    Dialog = CreateMainDialog();
    ASSERT_NE(Dialog, nullptr);
    EndResult = DialogStillOpen;
    QObject::connect(Dialog, &QDialog::finished, Dialog, [](int result) { EndResult = result; });
    Dialog->show();
    Dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Dialog));
    QCoreApplication::processEvents();
}

void CloseDialog() {
    if (Dialog != nullptr) {
        DestroyMainDialog();
        QCoreApplication::processEvents();
    }
    Dialog = nullptr;
    MessageBoxes.clear();
    Choosers.clear();
    Handled.clear();
}

bool DialogIsOpen() {
    return Dialog != nullptr && Dialog->isVisible();
}

int DialogResult() {
    return DialogIsOpen() ? DialogStillOpen : EndResult;
}

bool DialogShowsIcon() {
    if (Dialog == nullptr) {
        return false;
    }
    const QList<QSize> sizes = Dialog->windowIcon().availableSizes();
    return sizes.contains(QSize(16, 16)) && sizes.contains(QSize(32, 32));
}

void TypeInto(int id, const std::string& text) {
    auto* field = qobject_cast<QLineEdit*>(Item(id));
    if (!Usable(field)) {
        return;
    }
    Act([&] {
        field->setFocus(Qt::MouseFocusReason);
        field->end(false);
        for (const QChar c : Shown(id, text)) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(field, c.toLatin1());
            } else if (ImeOpen(id)) {
                // An input method commits the character.
                QInputMethodEvent commit;
                commit.setCommitString(QString(c));
                QApplication::sendEvent(field, &commit);
            } else {
                // Without one, a keyboard layout that has the character types it.
                QTest::keyClicks(field, QString(c));
            }
        }
    });
}

void PasteOver(int id, const std::string& text) {
    auto* field = qobject_cast<QLineEdit*>(Item(id));
    if (!Usable(field)) {
        return;
    }
    QGuiApplication::clipboard()->setText(Shown(id, text));
    Act([&] {
        field->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    });
}

void PressCaretKey(CaretKey key) {
    Key(key == CaretHome ? Qt::Key_Home : Qt::Key_End);
}

void TypeAtCaret(const std::string& text) {
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!Usable(field)) {
        return;
    }
    Act([&] {
        for (const QChar c : Shown(ControlId(field), text)) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(field, c.toLatin1());
            } else {
                QInputMethodEvent commit; // as an input method commits it
                commit.setCommitString(QString(c));
                QApplication::sendEvent(field, &commit);
            }
        }
    });
}

void Click(int id) {
    QWidget* control = Item(id);
    if (!Usable(control)) {
        return;
    }
    Act([&] {
        QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
    });
}

void FocusOn(int id) {
    QWidget* control = Item(id);
    if (!Usable(control)) {
        return;
    }
    Act([&] { control->setFocus(Qt::MouseFocusReason); });
}

void PressEnter() {
    Key(Qt::Key_Return);
}

void PressEscape() {
    Key(Qt::Key_Escape);
}

void PressTab() {
    Key(Qt::Key_Tab);
}

void PressAccessKey(char letter) {
    const int key = Qt::Key_A + (std::toupper(static_cast<unsigned char>(letter)) - 'A');
    Key(key, Qt::AltModifier);
}

void PressCloseBox() {
    if (!DialogIsOpen()) {
        return;
    }
    // What the window system's close request does to a dialog.
    Act([] { Dialog->close(); });
}

void SetText(int id, const std::string& text) {
    Act([&] { SetItemText(Dialog.data(), id, text.c_str()); });
}

void SetChecked(int id, bool checked) {
    SetItemChecked(Dialog.data(), id, checked ? 1 : 0);
}

void DeliverCommand(int id, int code, bool withControlWindow) {
    Act([&] {
        MainDialogCommand(Dialog.data(), id, code, withControlWindow ? Item(id) : nullptr);
    });
}

void SetImeOpen(int id, bool open) {
    EXPECT_EQ(QApplication::focusWidget(), Item(id))
        << "the input method is switched in the focused control";
    SetImeOpenStatus(Item(id), open ? 1 : 0);
}

std::string TextOf(int id) {
    QWidget* control = Item(id);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        return Held(id, edit->text());
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        return Held(id, button->text());
    }
    return std::string();
}

int CaretOf(int id) {
    auto* edit = qobject_cast<QLineEdit*>(Item(id));
    return edit != nullptr ? edit->cursorPosition() : -1;
}

bool IsEnabled(int id) {
    return Item(id) != nullptr && Item(id)->isEnabled();
}

bool IsChecked(int id) {
    auto* box = qobject_cast<QCheckBox*>(Item(id));
    return box != nullptr && box->isChecked();
}

int FocusedControl() {
    return ControlId(QApplication::focusWidget());
}

bool ImeOpen(int id) {
    if (ImeOpenStatus(Item(id)) != 1) {
        return false;
    }
    if (qobject_cast<QLineEdit*>(Item(id)) == nullptr) {
        return true; // the dialog's status, where a control takes no text
    }
    // What the platform's input method asks an edit before it composes there.
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QApplication::sendEvent(Item(id), &query);
    return query.value(Qt::ImEnabled).toBool();
}

std::vector<SeenMessageBox> MessageBoxesSeen() {
    return MessageBoxes;
}

bool AnswerChooser(const ChooserAnswer& answer) {
    if (answer.What == ChooserAnswer::Fail) {
        return false; // the toolkit's chooser cannot be made to fail from outside
    }
    Answers.push_back(answer);
    return true;
}

std::vector<SeenChooser> ChoosersSeen() {
    return Choosers;
}

std::string DialogPath(const std::string& name) {
    return (std::filesystem::current_path() / name).string();
}
