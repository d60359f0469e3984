// The dialog's face over a private fontconfig configuration (make_dialog_fonts.py): the
// wanted face where it is installed, else the first proportional Japanese face that the
// configuration prefers for sans-serif text. TAVIK_EXPECTED_FACE names the face that this
// run's configuration must give.

#include "resources/main_dialog_template.h"
#include "ui/dialog_font.h"
#include "ui/main_dialog_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontInfo>

#include <cstdlib>
#include <string>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libQt6Gui.so\nleak:libQt6Core.so\n";
}

namespace {

TEST(DialogFace, IsTheWantedFaceElseTheFirstProportionalJapaneseSansSerifFace) {
    const char* expected = std::getenv("TAVIK_EXPECTED_FACE");
    ASSERT_NE(expected, nullptr) << "run by ctest, with FONTCONFIG_FILE and the face it gives";
    char family[256];
    ASSERT_TRUE(DialogFaceName(MAIN_DIALOG_FONT_NAME, family, sizeof family));
    EXPECT_EQ(std::string(family), expected);

    // The toolkit draws the dialog in that face.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "ui_dialog_face_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QDialog* dialog = CreateMainDialog();
    ASSERT_NE(dialog, nullptr);
    const QFontInfo face(dialog->font());
    EXPECT_EQ(face.family().toStdString(), expected);
    EXPECT_TRUE(face.exactMatch());
    DestroyMainDialog();
}

} // namespace
