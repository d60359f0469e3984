#include "ui/dialog_services.h"

#include "resources/main_dialog_template.h"
#include "resources/resource_ids.h"
#include "text/ansi_text.h"
#include "ui/item_number.h"
#include "ui/main_dialog_qt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

bool ProgramSetsText = false;
int DialogImeOpen = 1;

namespace {

QWidget* Widget(DialogWindow window) {
    return static_cast<QWidget*>(window);
}

QByteArray AnsiText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // A UTF-16 unit gives at most two bytes of code page 932; a pair gives one replacement.
    QByteArray ansi(2 * text.size() + 1, '\0');
    const size_t length =
        Utf8ToAnsiReplacing(utf8.constData(), ansi.data(), static_cast<size_t>(ansi.size()),
                            static_cast<char>(UnmappableCharacter()));
    ansi.truncate(static_cast<int>(length));
    return ansi;
}

QString ShownAnsi(const char* ansi) {
    const size_t length = std::strlen(ansi);
    QByteArray utf8(static_cast<int>(3 * length + 1), '\0'); // a byte gives at most three
    const size_t used = AnsiToUtf8Replacing(ansi, utf8.data(), static_cast<size_t>(utf8.size()));
    return QString::fromUtf8(utf8.constData(), static_cast<int>(used));
}

QString TextOfWidget(const QWidget* control) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
        return edit->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        return button->text();
    }
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        return label->text();
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(control)) {
        return group->title();
    }
    return QString();
}

// The control's text as the logic holds it.
QByteArray CoreTextOf(const QWidget* control) {
    return CoreText(control, TextOfWidget(control));
}

void CopyOut(const QByteArray& text, char* buffer, int capacity) {
    if (capacity <= 0) {
        return;
    }
    const int length = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(buffer, text.constData(), static_cast<size_t>(length));
    buffer[length] = '\0';
}

// The toolkit's own texts (the chooser's) in the user's language, once, when first needed.
void LoadToolkitTranslation() {
    static bool loaded = false;
    if (loaded) {
        return;
    }
    loaded = true;
    if (!DialogInJapanese()) {
        return; // the toolkit's own texts are English
    }
    auto* translator = new QTranslator(qApp);
    if (translator->load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

// Qt's own chooser gives its size, type and date columns fixed widths that cut longer texts
// (a size in MiB, a type or a date in the user's language): whenever it shows a folder they
// grow to their contents (a column the user made wider stays so), and the chooser grows with
// them as far as the screen allows, so that the name keeps its width; room to spare goes to
// the name. A desktop's chooser has no such view and is left as it is.
void FitChooserColumns(QFileDialog& chooser) {
    // The chooser builds its widgets as it is shown.
    QTimer::singleShot(0, &chooser, [&chooser] {
        auto* tree = chooser.findChild<QTreeView*>();
        auto* model = chooser.findChild<QFileSystemModel*>();
        if (tree == nullptr || model == nullptr) {
            return;
        }
        const auto fit = [&chooser, tree] {
            QHeaderView* header = tree->header();
            for (int column = 1; column < header->count(); ++column) {
                const int contents =
                    std::max(static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(column),
                             header->sectionSizeHint(column));
                if (header->sectionSize(column) < contents) {
                    header->resizeSection(column, contents);
                }
            }
            const int missing = header->length() - tree->viewport()->width();
            const QScreen* screen = chooser.screen();
            if (missing < 0) {
                header->resizeSection(0, header->sectionSize(0) - missing); // room to spare
            } else if (missing > 0 && screen != nullptr) {
                const int room =
                    screen->availableGeometry().width() - chooser.frameGeometry().width();
                chooser.resize(chooser.width() + std::min(missing, std::max(room, 0)),
                               chooser.height());
                // The view's new width at once, so that the next fit measures from it.
                if (chooser.layout() != nullptr) {
                    chooser.layout()->activate();
                }
            }
        };
        // Queued: the view lays out the new rows first.
        QObject::connect(model, &QFileSystemModel::rowsInserted, tree, fit, Qt::QueuedConnection);
        QObject::connect(model, &QFileSystemModel::directoryLoaded, tree, fit,
                         Qt::QueuedConnection);
        fit();
    });
}

} // namespace

unsigned char UnmappableCharacter() {
    return 0x80; // the logic's texts are code page 932 whatever the locale
}

QByteArray CoreText(const QWidget* control, const QString& text) {
    if (ControlId(control) == IDC_SAVEFILE) {
        return QFile::encodeName(text);
    }
    return AnsiText(text);
}

QString ShownText(const QWidget* control, const char* text) {
    if (ControlId(control) == IDC_SAVEFILE) {
        return QFile::decodeName(text);
    }
    return ShownAnsi(text);
}

DialogWindow DialogItem(DialogWindow dialog, int id) {
    return Widget(dialog) == OpenMainDialog() ? ControlWidget(id) : nullptr;
}

void SetItemText(DialogWindow dialog, int id, const char* text) {
    SetControlText(DialogItem(dialog, id), text);
}

void GetItemText(DialogWindow dialog, int id, char* buffer, int capacity) {
    GetControlText(DialogItem(dialog, id), buffer, capacity);
}

void SetItemNumber(DialogWindow dialog, int id, uint32_t value) {
    SetControlText(DialogItem(dialog, id), std::to_string(value).c_str());
}

uint32_t GetItemNumber(DialogWindow dialog, int id, int* ok) {
    const QByteArray text = CoreTextOf(Widget(DialogItem(dialog, id)));
    return ItemNumberOfText(text.constData(), static_cast<size_t>(text.size()), ok);
}

void SetItemChecked(DialogWindow dialog, int id, int checked) {
    if (auto* box = qobject_cast<QCheckBox*>(Widget(DialogItem(dialog, id)))) {
        box->setChecked(checked != 0); // no click: no notification
    }
}

int IsItemChecked(DialogWindow dialog, int id) {
    const auto* box = qobject_cast<const QCheckBox*>(Widget(DialogItem(dialog, id)));
    return box != nullptr && box->isChecked() ? 1 : 0;
}

void SetControlText(DialogWindow control, const char* text) {
    QWidget* widget = Widget(control);
    const QString shown = ShownText(widget, text);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        const bool outer = ProgramSetsText;
        ProgramSetsText = true;
        edit->setText(shown);
        ProgramSetsText = outer;
        // Whether or not the text changed, as the dialog manager's edits do.
        RaiseCommand(edit, EditUpdate);
        RaiseCommand(edit, EditChange);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(shown);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(shown);
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(shown);
    }
}

void GetControlText(DialogWindow control, char* buffer, int capacity) {
    CopyOut(CoreTextOf(Widget(control)), buffer, capacity);
}

int ControlTextLength(DialogWindow control) {
    return CoreTextOf(Widget(control)).size();
}

int ControlCaret(DialogWindow control) {
    const auto* edit = qobject_cast<const QLineEdit*>(Widget(control));
    return edit != nullptr ? edit->cursorPosition() : 0;
}

void SetControlCaret(DialogWindow control, int position) {
    if (auto* edit = qobject_cast<QLineEdit*>(Widget(control))) {
        edit->setCursorPosition(position);
    }
}

void LimitControlText(DialogWindow control, int limit) {
    SetTypingLimit(Widget(control), limit);
}

void EnableControl(DialogWindow control, int enabled) {
    if (control != nullptr) {
        Widget(control)->setEnabled(enabled != 0);
    }
}

int IsControlEnabled(DialogWindow control) {
    return control != nullptr && Widget(control)->isEnabled() ? 1 : 0;
}

void SetDialogIcon(DialogWindow dialog) {
    Widget(dialog)->setWindowIcon(ProgramIcon());
}

namespace {

// One of the dialog's other texts (resources/main_dialog_template.h) in its language.
QString TextOf(int id) {
#define QT_STRING(identifier, text)                                                                \
    case identifier:                                                                               \
        return DialogText(MAIN_DIALOG_EN text);
    switch (id) {
        MAIN_DIALOG_STRINGS(QT_STRING)
    default:
        return QString();
    }
#undef QT_STRING
}

} // namespace

void ShowMessageBox(DialogWindow dialog, const DialogMessage& message, const char* caption) {
    QString text = TextOf(message.Text);
    if (message.Detail != NoDetail) {
        // The reason in the C library's language, which the locale chooses as it chooses the
        // dialog's.
        const QString reason = message.SystemError != 0
                                   ? QString::fromLocal8Bit(std::strerror(message.SystemError))
                                   : TextOf(message.Reason);
        const QString path = message.Path != nullptr ? QFile::decodeName(message.Path) : QString();
        const QString detail = TextOf(message.Detail);
        text += QLatin1Char('\n');
        for (int at = 0; at < detail.size(); ++at) {
            const QChar next = at + 1 < detail.size() ? detail[at + 1] : QChar();
            if (detail[at] == QLatin1Char('%') &&
                (next == QLatin1Char('1') || next == QLatin1Char('2'))) {
                text += next == QLatin1Char('1') ? path : reason;
                ++at;
            } else {
                text += detail[at];
            }
        }
    }
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(caption), text, QMessageBox::Ok,
                    Widget(dialog));
    box.exec();
}

void EndMainDialog(DialogWindow dialog, int result) {
    if (auto* window = qobject_cast<QDialog*>(Widget(dialog))) {
        window->done(result);
    }
}

SaveFileChoice ChooseSaveFile(DialogWindow dialog, const SaveFileRequest& request) {
    LoadToolkitTranslation();
    QFileDialog chooser(Widget(dialog));
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setFileMode(QFileDialog::AnyFile);
    // The chooser asks before replacing an existing file (its default).
    QString filter = TextOf(request.FilterName);
    const QString pattern = QString::fromLatin1(request.FilterPattern);
    if (!filter.contains(QLatin1Char('(') + pattern + QLatin1Char(')'))) {
        filter += QStringLiteral(" (") + pattern + QLatin1Char(')');
    }
    chooser.setNameFilter(filter);
    chooser.setDefaultSuffix(QString::fromLatin1(request.DefaultExtension));
    const QString initial = QFile::decodeName(request.File);
    if (!initial.isEmpty()) {
        const QFileInfo file(initial);
        chooser.setDirectory(file.absolutePath());
        chooser.selectFile(file.fileName());
    }
    FitChooserColumns(chooser);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) {
        return SaveFileCancelled;
    }
    const QByteArray path = QFile::encodeName(chooser.selectedFiles().constFirst());
    if (path.size() >= request.FileCapacity) {
        return SaveFileFailed; // a path longer than the buffer is refused, never cut
    }
    std::memcpy(request.File, path.constData(), static_cast<size_t>(path.size()) + 1);
    return SaveFileChosen;
}

int ImeOpenStatus(DialogWindow) {
    return DialogImeOpen;
}

void SetImeOpenStatus(DialogWindow control, int open) {
    DialogImeOpen = open != 0 ? 1 : 0;
    // The toolkit tells the platform's input method at once when the control has the focus.
    if (control != nullptr) {
        Widget(control)->setAttribute(Qt::WA_InputMethodEnabled, open != 0);
    }
}
