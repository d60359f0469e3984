// How the desktop program's dialog looks under the palettes users have (light, dark, high
// contrast): the rule between the buttons and the version line stays visible, Run shows
// where the focus is, the chooser's columns show their contents. With TAVIK_LOOK_PICTURES
// set to a folder, each case also writes its picture there to be looked at.

#include "catalog/font_enum_scripted.h"
#include "catalog/font_list.h"
#include "resources/main_dialog_template.h"
#include "resources/resource_ids.h"
#include "settings/key_store.h"
#include "ui/dialog_services.h"
#include "ui/main_dialog_qt.h"

#include "dialog_store_reader.h"
#include "qt_offscreen.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>

namespace {

enum class Look { Light, Dark, HighContrastBlack, HighContrastWhite };

struct PaletteCase {
    const char* What;
    Look Which;
    const char* Name; // of the pictures
};
const PaletteCase Palettes[] = {
    {"the style's own light palette", Look::Light, "light"},
    {"a dark palette", Look::Dark, "dark"},
    {"high contrast, white on black", Look::HighContrastBlack, "high-contrast-black"},
    {"high contrast, black on white", Look::HighContrastWhite, "high-contrast-white"},
};

// A palette from its window colour (the toolkit derives the rest, text in black or white),
// with its highlight and its disabled texts.
QPalette PaletteFrom(QColor window, QColor highlight, QColor highlightedText, QColor disabledText) {
    QPalette palette(window);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, highlightedText);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, disabledText);
    }
    return palette;
}

// The light one is the style's own; the others as desktops' dark and high-contrast schemes
// give them.
QPalette PaletteOf(Look look) {
    switch (look) {
    case Look::Light:
        return QApplication::style()->standardPalette();
    case Look::Dark:
        return PaletteFrom(QColor(0x35, 0x35, 0x35), QColor(0x2a, 0x82, 0xda), Qt::white,
                           QColor(0x7f, 0x7f, 0x7f));
    case Look::HighContrastBlack:
        return PaletteFrom(Qt::black, QColor(0x1a, 0xeb, 0xff), Qt::black,
                           QColor(0x3f, 0xf2, 0x3f));
    case Look::HighContrastWhite:
        return PaletteFrom(Qt::white, QColor(0x37, 0x00, 0x6e), Qt::white,
                           QColor(0x60, 0x00, 0x00));
    }
    return QPalette();
}

// The contrast of two colours as the accessibility guidelines measure it: 1 (none) to 21.
double Luminance(QRgb colour) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) +
           0.0722 * channel(qBlue(colour));
}
double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Pixels of two pictures of the same size that differ.
int DifferingPixels(const QImage& a, const QImage& b) {
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
    }
    return differing;
}

void KeepPicture(const QImage& picture, const QString& name) {
    const QByteArray folder = qgetenv("TAVIK_LOOK_PICTURES");
    if (!folder.isEmpty()) {
        QDir().mkpath(QFile::decodeName(folder));
        EXPECT_TRUE(picture.save(QFile::decodeName(folder) + QLatin1Char('/') + name + ".png"));
    }
}

// The template index of the rule.
int RuleIndex() {
    int index = 0;
#define RULE_INDEX(kind, id, text, x, y, width, height)                                            \
    if (std::string(#kind) == "Rule") {                                                            \
        return index;                                                                              \
    }                                                                                              \
    ++index;
#define SKIP_ICON(icon, id, x, y, width, height) ++index;
    MAIN_DIALOG_CONTROLS(RULE_INDEX, SKIP_ICON)
#undef RULE_INDEX
#undef SKIP_ICON
    return -1;
}

class DesktopLook : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartOffscreenApplication("ui_desktop_look_test"); }

    void SetUp() override {
        ScriptFonts({{"Times New Roman", RomanFamily, 0, TrueTypeFontType}});
        DeleteStoreThroughKeyStore();
    }
    void TearDown() override {
        DestroyMainDialog();
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

    void Open(Look look) {
        QApplication::setPalette(PaletteOf(look));
        Dialog = ShowNewMainDialog();
        ASSERT_NE(Dialog, nullptr);
    }

    // The control's pixels as they are drawn in the dialog.
    QImage PictureOf(QWidget* control) const {
        const QImage whole = Dialog->grab().toImage();
        const qreal ratio = whole.devicePixelRatio();
        const QRect place(control->mapTo(Dialog, QPoint(0, 0)), control->size());
        return whole.copy(QRect(place.topLeft() * ratio, place.size() * ratio));
    }

    QDialog* Dialog = nullptr;
};

TEST_F(DesktopLook, TheRuleContrastsWithTheDialogUnderEveryPalette) {
    for (const PaletteCase& c : Palettes) {
        SCOPED_TRACE(c.What);
        Open(c.Which);
        KeepPicture(Dialog->grab().toImage(), QStringLiteral("dialog-") + c.Name);
        QWidget* rule = TemplateControlWidget(RuleIndex());
        ASSERT_NE(rule, nullptr);
        const QImage line = PictureOf(rule);
        ASSERT_FALSE(line.isNull());
        const QRgb background = Dialog->palette().color(QPalette::Window).rgb();
        // Every pixel of the line stands out as text does (3:1 is the guidelines' least for
        // a graphical object).
        int visible = 0;
        for (int y = 0; y < line.height(); ++y) {
            for (int x = 0; x < line.width(); ++x) {
                visible += Contrast(line.pixel(x, y), background) >= 3.0 ? 1 : 0;
            }
        }
        EXPECT_EQ(visible, line.width() * line.height())
            << "of " << line.width() << " x " << line.height();
    }
}

TEST_F(DesktopLook, TheRuleIsASeparatorForAssistiveTechnology) {
    Open(Look::Light);
    QAccessibleInterface* rule =
        QAccessible::queryAccessibleInterface(TemplateControlWidget(RuleIndex()));
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->role(), QAccessible::Separator);
}

// Run is the default button whenever no other button has the focus; when it has the focus
// itself (from the keyboard), it must look different from that.
TEST_F(DesktopLook, RunLooksDifferentWithTheFocus) {
    for (const PaletteCase& c : Palettes) {
        SCOPED_TRACE(c.What);
        Open(c.Which);
        QWidget* run = ControlWidget(IDOK);
        ControlWidget(IDC_NAMESIZE)->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        const QImage defaultOnly = PictureOf(run);
        ControlWidget(IDC_CLEARSAVED)->setFocus(Qt::TabFocusReason); // Tab from the one before
        QTest::keyClick(ControlWidget(IDC_CLEARSAVED), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), run);
        const QImage focused = PictureOf(run);
        std::printf("%s: Run focused and Run default differ in %d of %d x %d pixels\n", c.Name,
                    DifferingPixels(defaultOnly, focused), focused.width(), focused.height());
        KeepPicture(defaultOnly, QStringLiteral("run-default-") + c.Name);
        KeepPicture(focused, QStringLiteral("run-focused-") + c.Name);
        // At least a line along the button's width: a frame, not a stray pixel.
        EXPECT_GT(DifferingPixels(defaultOnly, focused), defaultOnly.width())
            << "of " << defaultOnly.width() << " x " << defaultOnly.height();
    }
}

// The chooser's size, type and date columns are at least as wide as what they show. A file
// whose size and type take long texts, in a folder of its own.
TEST_F(DesktopLook, TheChoosersColumnsFitTheirContents) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile big(folder.filePath(QStringLiteral("a catalogue of every face.rtf")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(987654321)); // sparse: no disk used
    big.close();
    QFile(folder.filePath(QStringLiteral("notes.txt"))).open(QIODevice::WriteOnly);

    int firstWidth = 0;
    for (const PaletteCase& c : {Palettes[0], Palettes[1]}) {
        SCOPED_TRACE(c.What);
        Open(c.Which);
        QByteArray file = QFile::encodeName(folder.filePath(QStringLiteral("tk.rtf")));
        file.resize(260);
        SaveFileRequest request = {IDS_RTF_FILTER, "*.rtf", "rtf", file.data(), 260};
        bool looked = false;
        QTimer poll;
        poll.setInterval(20);
        int waited = 0;
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* tree = chooser != nullptr ? chooser->findChild<QTreeView*>() : nullptr;
            auto* model = chooser != nullptr ? chooser->findChild<QFileSystemModel*>() : nullptr;
            const bool loaded = tree != nullptr && model != nullptr &&
                                model->rowCount(tree->rootIndex()) == 1; // the .rtf alone
            if (!loaded && (waited += 20) < 10000) {
                return; // the folder is read in the background
            }
            poll.stop();
            ASSERT_TRUE(loaded) << "the chooser did not show the folder";
            QApplication::processEvents();
            QHeaderView* header = tree->header();
            for (int column = 1; column < header->count(); ++column) {
                // The widest text the column shows, and its title, without their margins.
                const QString title = model->headerData(column, Qt::Horizontal).toString();
                int contents = header->fontMetrics().horizontalAdvance(title);
                const QModelIndex row = model->index(0, column, tree->rootIndex());
                contents = std::max(
                    contents, tree->fontMetrics().horizontalAdvance(model->data(row).toString()));
                EXPECT_GE(header->sectionSize(column), contents)
                    << model->data(row).toString().toStdString();
                std::printf("%s column %d: %d of %d pixels\n", c.Name, column,
                            header->sectionSize(column), contents);
            }
            // The chooser grew with them: every column in sight (the offscreen screen is wide).
            EXPECT_LE(header->length(), tree->viewport()->width());
            // The next chooser opens as wide as this one was left (the toolkit keeps its
            // size) and does not grow again.
            if (firstWidth == 0) {
                firstWidth = chooser->width();
            }
            EXPECT_EQ(chooser->width(), firstWidth);
            KeepPicture(chooser->grab().toImage(), QStringLiteral("chooser-") + c.Name);
            looked = true;
            chooser->reject();
        });
        poll.start();
        EXPECT_EQ(ChooseSaveFile(Dialog, request), SaveFileCancelled);
        EXPECT_TRUE(looked);
    }
}

} // namespace
