#include "ui/main_dialog_qt.h"

#include "resources/main_dialog_template.h"
#include "ui/dialog_font.h"
#include "ui/main_dialog.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStyleOptionGroupBox>
#include <QStylePainter>
#include <QTranslator>
#include <QValidator>

#include <iterator>

namespace {

enum class ControlKind { Label, Edit, PushButton, DefPushButton, GroupBox, CheckBox, Rule, Icon };

struct TemplateControl {
    ControlKind Kind;
    int Id;
    const char* Text; // English (UTF-8), translated when shown; null for the icon
    int X, Y, Width, Height;
};

#define QT_CONTROL(kind, id, text, x, y, width, height)                                            \
    {ControlKind::kind, id, MAIN_DIALOG_EN text, x, y, width, height},
#define QT_ICON(icon, id, x, y, width, height)                                                     \
    {ControlKind::Icon, id, nullptr, x, y, width, height},
const TemplateControl Template[] = {MAIN_DIALOG_CONTROLS(QT_CONTROL, QT_ICON)};
#undef QT_CONTROL
#undef QT_ICON

constexpr int ControlCount = static_cast<int>(std::size(Template));
// What an edit takes before the program limits it, as the dialog manager's edits do.
constexpr int DefaultTypingLimit = 30000;
constexpr int IconPixels = 32;

struct Control {
    QWidget* Widget;
    int Limit; // edits: the typing limit in bytes of the logic's text
};

QDialog* Dialog = nullptr;
Control Controls[ControlCount];
DialogUnits Units = {0, 0};

bool TakesFocus(ControlKind kind) {
    return kind == ControlKind::Edit || kind == ControlKind::PushButton ||
           kind == ControlKind::DefPushButton || kind == ControlKind::CheckBox;
}

int IndexOf(const QWidget* widget) {
    for (int i = 0; i < ControlCount; ++i) {
        if (widget != nullptr && Controls[i].Widget == widget) {
            return i;
        }
    }
    return -1;
}

// Dialog units to pixels, rounded as the dialog manager rounds them.
int PixelsX(int units) {
    return (units * Units.BaseX + 2) / 4;
}
int PixelsY(int units) {
    return (units * Units.BaseY + 4) / 8;
}

QRect PixelRect(const TemplateControl& control) {
    return QRect(PixelsX(control.X), PixelsY(control.Y), PixelsX(control.Width),
                 PixelsY(control.Height));
}

bool Contains(const TemplateControl& outer, const TemplateControl& inner) {
    return inner.X >= outer.X && inner.Y >= outer.Y &&
           inner.X + inner.Width <= outer.X + outer.Width &&
           inner.Y + inner.Height <= outer.Y + outer.Height;
}

// Enter is Run, from any control that does not take it itself (a focused push button
// presses itself); Escape and the close box are Close.
class TemplateDialog final : public QDialog {
public:
    TemplateDialog()
        : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {}

    void reject() override { RaiseCommand(ControlWidget(IDCANCEL), ButtonClicked); }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            RaiseCommand(ControlWidget(IDOK), ButtonClicked);
            return;
        }
        QDialog::keyPressEvent(event);
    }
};

// An edit raises the focus notifications after it has taken or lost the focus. A popup (its
// context menu) moves no focus as far as the dialog is concerned.
class TemplateEdit final : public QLineEdit {
public:
    explicit TemplateEdit(QWidget* parent) : QLineEdit(parent) {}

    // The input method's switch: the platform's input method asks whether the control takes
    // it, which the edit itself would always answer yes.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
        const QVariant answer = QLineEdit::inputMethodQuery(query);
        if (query == Qt::ImEnabled) {
            return answer.toBool() && testAttribute(Qt::WA_InputMethodEnabled);
        }
        return answer;
    }

protected:
    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        if (event->reason() != Qt::PopupFocusReason) {
            RaiseCommand(this, EditSetFocus);
        }
    }
    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        if (event->reason() != Qt::PopupFocusReason) {
            RaiseCommand(this, EditKillFocus);
        }
    }
};

// The typing limit: what the user types or pastes beyond it is cut to fit, whole characters
// only, and an insertion of which nothing fits is refused. Text that the program sets is not
// limited, so it may be longer; deleting from it is always possible.
class TypingLimit final : public QValidator {
public:
    explicit TypingLimit(QLineEdit* edit) : QValidator(edit), Edit(edit) {
        // The edit already holds the new text while it asks: the text before it is kept here.
        QObject::connect(edit, &QLineEdit::textChanged, this,
                         [this](const QString& text) { Accepted = text; });
    }

    State validate(QString& input, int& position) const override {
        const int index = IndexOf(Edit);
        const int limit = index >= 0 ? Controls[index].Limit : DefaultTypingLimit;
        if (ProgramSetsText || CoreText(Edit, input).size() <= limit) {
            return Acceptable;
        }
        // The caret ends what was just typed or pasted; what follows it is the old text's end.
        const QString& before = Accepted;
        const int suffix = static_cast<int>(input.size()) - position;
        int prefix = 0;
        while (prefix < position && prefix < before.size() - suffix &&
               input[prefix] == before[prefix]) {
            ++prefix;
        }
        // Never split a surrogate pair between the kept and the inserted part.
        if (prefix > 0 && input[prefix - 1].isHighSurrogate()) {
            --prefix;
        }
        const QString inserted = input.mid(prefix, position - prefix);
        if (inserted.isEmpty()) {
            return Acceptable; // a deletion
        }
        const QString head = input.left(prefix);
        const QString tail = input.right(suffix);
        // The most of the insertion that fits. The text's bytes never shrink as more of it is
        // kept, so the bound is found by halving: a long paste costs a few conversions, not
        // one per character. All of it is known not to fit.
        int keep = 0;
        int tooMany = static_cast<int>(inserted.size());
        while (tooMany - keep > 1) {
            const int middle = keep + (tooMany - keep) / 2;
            if (CoreText(Edit, head + inserted.left(middle) + tail).size() <= limit) {
                keep = middle;
            } else {
                tooMany = middle;
            }
        }
        if (keep > 0 && inserted[keep - 1].isHighSurrogate()) {
            --keep;
        }
        if (keep == 0) {
            return Invalid;
        }
        input = head + inserted.left(keep) + tail;
        position = prefix + keep;
        return Acceptable;
    }

private:
    QLineEdit* Edit;
    QString Accepted;
};

// A push button's access key moves the focus to it as it presses it, as the dialog manager
// does. The focus shows as a frame inside the button: the style draws a focused button as it
// draws the default one, so Run would look the same with and without the focus.
class TemplateButton final : public QPushButton {
public:
    TemplateButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Shortcut && isEnabled()) {
            setFocus(Qt::ShortcutFocusReason);
        }
        return QPushButton::event(event);
    }

    void paintEvent(QPaintEvent* event) override {
        QPushButton::paintEvent(event);
        QStyleOptionButton button;
        initStyleOption(&button);
        // Shown once the keyboard has moved the focus, as the style shows other focus frames.
        if (!(button.state & QStyle::State_HasFocus) ||
            !(button.state & QStyle::State_KeyboardFocusChange)) {
            return;
        }
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &button, this);
        focus.backgroundColor = palette().color(QPalette::Button);
        QStylePainter painter(this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
};

// top at alpha (0 to 255) over base, as the translucent colour would show there.
QColor Over(const QColor& base, const QColor& top, int alpha) {
    const auto mix = [alpha](int under, int over) {
        return (under * (255 - alpha) + over * alpha + 127) / 255;
    };
    return QColor(mix(base.red(), top.red()), mix(base.green(), top.green()),
                  mix(base.blue(), top.blue()));
}

// A group box's access key moves the focus to the first enabled tab stop after it, as the
// dialog manager does; the toolkit's own goes back to the control last focused in the group.
class TemplateGroupBox final : public QGroupBox {
public:
    TemplateGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

protected:
    bool event(QEvent* event) override {
        if (event->type() != QEvent::Shortcut) {
            return QGroupBox::event(event);
        }
        const int group = IndexOf(this);
        for (int step = 1; group >= 0 && step < ControlCount; ++step) {
            const int next = (group + step) % ControlCount;
            if (TakesFocus(Template[next].Kind) && Controls[next].Widget->isEnabled()) {
                Controls[next].Widget->setFocus(Qt::ShortcutFocusReason);
                break;
            }
        }
        return true;
    }

    // Fusion draws the frame from a picture, and the toolkit's image reader loads every image
    // format plugin to ask whether it reads that PNG (three libraries the dialog never draws
    // with). The same frame is drawn here: an outline just below the title with its corners
    // cut, a faint shade inside, in the colours that Fusion's translucent picture gives over
    // the palette's window colour. Opaque rectangles only: a translucent or antialiased
    // shape of this size is drawn by a pool of threads that the toolkit starts for it.
    void paintEvent(QPaintEvent* event) override {
        if (style()->name() != QLatin1String("fusion")) {
            QGroupBox::paintEvent(event);
            return;
        }
        QStyleOptionGroupBox option;
        initStyleOption(&option);
        const QRect title =
            style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
        const QColor window = palette().color(QPalette::Window);
        const QColor outline = Over(window, QColor(117, 117, 117), 50);
        const QRect frame(1, title.bottom() + 2, width() - 1, height() - title.bottom() - 2);
        QStylePainter painter(this);
        painter.fillRect(frame.adjusted(1, 1, -1, -1), Over(window, Qt::black, 3));
        painter.fillRect(frame.left() + 1, frame.top(), frame.width() - 2, 1, outline);
        painter.fillRect(frame.left() + 1, frame.bottom(), frame.width() - 2, 1, outline);
        painter.fillRect(frame.left(), frame.top() + 1, 1, frame.height() - 2, outline);
        painter.fillRect(frame.right(), frame.top() + 1, 1, frame.height() - 2, outline);
        option.subControls &= ~QStyle::SC_GroupBoxFrame;
        painter.drawComplexControl(QStyle::CC_GroupBox, option);
    }
};

// The rule between the buttons and the version line: filled in the palette's text colour
// (the dialog manager's black rectangle is the frame colour, not a fixed black), so that it
// shows under dark and high-contrast palettes too. Assistive technology meets it as a
// separator (RuleAccessible), not as an unnamed frame.
class TemplateRule final : public QWidget {
public:
    explicit TemplateRule(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::WindowText));
    }
};

QAccessibleInterface* RuleAccessible(const QString&, QObject* object) {
    if (auto* rule = dynamic_cast<TemplateRule*>(object)) {
        return new QAccessibleWidget(rule, QAccessible::Separator);
    }
    return nullptr;
}

QWidget* MakeControl(const TemplateControl& control, QWidget* parent) {
    const QString text = control.Text != nullptr ? DialogText(control.Text) : QString();
    switch (control.Kind) {
    case ControlKind::Label: {
        auto* label = new QLabel(text, parent);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(true);
        return label;
    }
    case ControlKind::Edit: {
        auto* edit = new TemplateEdit(parent);
        edit->setValidator(new TypingLimit(edit));
        QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] {
            // The user's typing, pasting or input method; the program's own writes raise
            // their notifications themselves.
            if (!ProgramSetsText) {
                RaiseCommand(edit, EditUpdate);
                RaiseCommand(edit, EditChange);
            }
        });
        return edit;
    }
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
        auto* button = new TemplateButton(text, parent);
        button->setAutoDefault(true);
        button->setDefault(control.Kind == ControlKind::DefPushButton);
        QObject::connect(button, &QPushButton::clicked, button,
                         [button] { RaiseCommand(button, ButtonClicked); });
        return button;
    }
    case ControlKind::CheckBox: {
        auto* box = new QCheckBox(text, parent);
        // Ticked or cleared before the click arrives, as an automatic check box.
        QObject::connect(box, &QCheckBox::clicked, box,
                         [box] { RaiseCommand(box, ButtonClicked); });
        return box;
    }
    case ControlKind::GroupBox:
        return new TemplateGroupBox(text, parent);
    case ControlKind::Rule:
        return new TemplateRule(parent);
    case ControlKind::Icon: {
        // The icon at its own size inside a sunken border, as an icon control sizes itself.
        auto* icon = new QLabel(parent);
        icon->setFrameStyle(QFrame::Box | QFrame::Sunken);
        icon->setLineWidth(1);
        // Drawn for the screen's scale: 64 pixels at 200 %, not 32 enlarged.
        icon->setPixmap(
            ProgramIcon().pixmap(QSize(IconPixels, IconPixels), parent->devicePixelRatioF()));
        return icon;
    }
    }
    return nullptr;
}

// The dialog's face in its language: the wanted face and the language of the fallback.
struct DialogFace {
    const char* Wanted;
    const char* Language;
    int Points;
};
DialogFace FaceOfTheLanguage() {
    return DialogInJapanese()
               ? DialogFace{MAIN_DIALOG_FONT_NAME_JA, "ja", MAIN_DIALOG_FONT_POINTS_JA}
               : DialogFace{MAIN_DIALOG_FONT_NAME_EN, "en", MAIN_DIALOG_FONT_POINTS_EN};
}

QFont DialogFont() {
    const DialogFace face = FaceOfTheLanguage();
    char family[256];
    QFont font;
    if (DialogFaceName(face.Wanted, face.Language, family, sizeof family)) {
        font.setFamily(QString::fromUtf8(family));
    }
    font.setPointSize(face.Points);
    return font;
}

} // namespace

// The first of the user's languages that the program has: Japanese, or English, its own; a
// language it lacks is passed over. Read from the environment as the toolkit reads it, so it
// is known before the toolkit starts.
bool DialogInJapanese() {
    static const bool japanese = [] {
        for (const QString& language : QLocale().uiLanguages()) {
            if (language.startsWith(QLatin1String("en"))) {
                return false;
            }
            if (language.startsWith(QLatin1String("ja"))) {
                return true;
            }
        }
        return false;
    }();
    return japanese;
}

void LookUpMainDialogFaceAhead() {
    const DialogFace face = FaceOfTheLanguage();
    LookUpDialogFaceAhead(face.Wanted, face.Language);
}

// The dialog's translation, made from the template's texts at build time (the program's
// resources hold it), installed once the toolkit runs.
QString DialogText(const char* english) {
    static bool installed = false;
    if (!installed && DialogInJapanese() && qApp != nullptr) {
        installed = true;
        auto* translation = new QTranslator(qApp);
        if (translation->load(QStringLiteral(":/tavik/i18n/tavik_ja.qm"))) {
            QCoreApplication::installTranslator(translation);
        } else {
            delete translation;
        }
    }
    return QCoreApplication::translate("", english);
}

QDialog* CreateMainDialog() {
    if (Dialog != nullptr) {
        return nullptr;
    }
    static bool ruleAccessible = false;
    if (!ruleAccessible) {
        QAccessible::installFactory(RuleAccessible);
        ruleAccessible = true;
    }
    Dialog = new TemplateDialog;
    Dialog->setWindowTitle(QString::fromUtf8(MAIN_DIALOG_CAPTION));
    const QFont font = DialogFont();
    Dialog->setFont(font);
    // The base units as the dialog manager takes them from the dialog's font.
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    Units = {(letters / 26 + 1) / 2, metrics.height()};
    Dialog->setFixedSize(PixelsX(MAIN_DIALOG_WIDTH), PixelsY(MAIN_DIALOG_HEIGHT));

    // While the controls are made, the application's font is the dialog's: an edit lays out
    // its empty text in the application's font before it takes its parent's, which would load
    // the desktop's face for that alone.
    const QFont desktopFont = QApplication::font();
    QApplication::setFont(font);
    QWidget* previousStop = nullptr;
    for (int i = 0; i < ControlCount; ++i) {
        const TemplateControl& control = Template[i];
        // A control inside an earlier group box is its child, so that the group's access key
        // reaches the group's first control.
        int group = -1;
        for (int g = 0; g < i; ++g) {
            if (Template[g].Kind == ControlKind::GroupBox && Contains(Template[g], control)) {
                group = g;
            }
        }
        QWidget* parent = group >= 0 ? Controls[group].Widget : Dialog;
        QWidget* widget = MakeControl(control, parent);
        QRect rect = PixelRect(control);
        if (group >= 0) {
            rect.translate(-PixelRect(Template[group]).topLeft());
        }
        if (control.Kind == ControlKind::Icon) {
            const int frame = 2 * static_cast<QFrame*>(widget)->frameWidth();
            rect.setSize(QSize(IconPixels + frame, IconPixels + frame));
        }
        widget->setGeometry(rect);
        Controls[i] = {widget, DefaultTypingLimit};
        if (TakesFocus(control.Kind)) {
            widget->setFocusPolicy(Qt::StrongFocus);
            if (previousStop != nullptr) {
                QWidget::setTabOrder(previousStop, widget);
            }
            previousStop = widget;
        } else {
            widget->setFocusPolicy(Qt::NoFocus);
        }
    }
    QApplication::setFont(desktopFont); // a message box or the chooser takes the desktop's
    // A label's access key moves the focus to the next control in the tab order.
    for (int i = 0; i < ControlCount; ++i) {
        if (Template[i].Kind != ControlKind::Label ||
            DialogText(Template[i].Text).indexOf('&') < 0) {
            continue;
        }
        for (int next = i + 1; next < ControlCount; ++next) {
            if (TakesFocus(Template[next].Kind)) {
                static_cast<QLabel*>(Controls[i].Widget)->setBuddy(Controls[next].Widget);
                break;
            }
        }
    }

    DialogImeOpen = 1;
    InitMainDialog(static_cast<QWidget*>(Dialog));
    // The dialog manager puts the focus on the first tab stop; an edit there shows its text
    // selected.
    for (int i = 0; i < ControlCount; ++i) {
        if (TakesFocus(Template[i].Kind) && Controls[i].Widget->isEnabled()) {
            Controls[i].Widget->setFocus(Qt::TabFocusReason);
            if (auto* edit = qobject_cast<QLineEdit*>(Controls[i].Widget)) {
                edit->selectAll();
            }
            break;
        }
    }
    return Dialog;
}

void DestroyMainDialog() {
    QDialog* dialog = Dialog;
    Dialog = nullptr;
    for (Control& control : Controls) {
        control = {nullptr, 0};
    }
    delete dialog;
}

QIcon ProgramIcon() {
    // Read once (the dialog shows it and its window carries it), kept until the application
    // ends: a pixmap outlives no application.
    static QIcon* icon = nullptr;
    if (icon != nullptr) {
        return *icon;
    }
    icon = new QIcon;
    for (const int pixels : {16, 32, 48, 64}) {
        QFile file(QStringLiteral(":/tavik/tavik-%1.png").arg(pixels));
        // With the format named and no guessing, the reader asks no plugin whether it knows
        // the format (each would be loaded to answer).
        QImageReader reader(&file, "png");
        reader.setAutoDetectImageFormat(false);
        icon->addPixmap(QPixmap::fromImage(reader.read()));
    }
    qAddPostRoutine([] {
        delete icon;
        icon = nullptr;
    });
    return *icon;
}

QDialog* OpenMainDialog() {
    return Dialog;
}

QWidget* ControlWidget(int id) {
    for (int i = 0; i < ControlCount; ++i) {
        if (Template[i].Id == id) {
            return Controls[i].Widget;
        }
    }
    return nullptr;
}

QWidget* TemplateControlWidget(int index) {
    return index >= 0 && index < ControlCount ? Controls[index].Widget : nullptr;
}

int ControlId(const QWidget* widget) {
    const int index = IndexOf(widget);
    return index >= 0 ? Template[index].Id : 0;
}

DialogUnits MainDialogUnits() {
    return Units;
}

void RaiseCommand(QWidget* control, int code) {
    if (Dialog == nullptr) {
        return;
    }
    MainDialogCommand(static_cast<QWidget*>(Dialog), ControlId(control), code, control);
}

void SetTypingLimit(QWidget* edit, int limit) {
    const int index = IndexOf(edit);
    if (index >= 0) {
        Controls[index].Limit = limit;
    }
}
