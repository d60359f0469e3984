// The dialog's face over a private fontconfig configuration (make_dialog_fonts.py): the
// wanted face where it is installed, else the first proportional Japanese face that the
// configuration prefers for sans-serif text. TAVIK_EXPECTED_FACE names the face that this
// run's configuration must give.

#include "resources/main_dialog_template.h"
#include "ui/dialog_font.h"
#include "ui/main_dialog_qt.h"

#include "qt_offscreen.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFontInfo>

#include <cstdlib>
#include <string>

namespace {

TEST(DialogFace, IsTheWantedFaceElseTheFirstProportionalJapaneseSansSerifFace) {
    const char* expected = std::getenv("TAVIK_EXPECTED_FACE");
    ASSERT_NE(expected, nullptr) << "run by ctest, with FONTCONFIG_FILE and the face it gives";
    char family[256];
    ASSERT_TRUE(DialogFaceName(MAIN_DIALOG_FONT_NAME, family, sizeof family));
    EXPECT_EQ(std::string(family), expected);

    // The toolkit draws the dialog in that face.
    StartOffscreenApplication("ui_dialog_face_test");
    QDialog* dialog = CreateMainDialog();
    ASSERT_NE(dialog, nullptr);
    const QFontInfo face(dialog->font());
    EXPECT_EQ(face.family().toStdString(), expected);
    EXPECT_TRUE(face.exactMatch());
    DestroyMainDialog();
}

} // namespace
