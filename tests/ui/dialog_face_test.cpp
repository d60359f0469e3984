// The dialog's face over a private fontconfig configuration (make_dialog_fonts.py): the
// wanted face where it is installed, else the first proportional Japanese face that the
// configuration prefers for sans-serif text. TAVIK_EXPECTED_FACE names the face that this
// run's configuration must give; the locale is Japanese, so the dialog is too.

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
    ASSERT_TRUE(DialogFaceName(MAIN_DIALOG_FONT_NAME_JA, "ja", family, sizeof family));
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

// The program looks the face up ahead, while the toolkit starts: the answer is the same, it
// serves one lookup of the same face, and any other lookup asks again.
TEST(DialogFace, LookedUpAheadGivesTheSameAnswerOnce) {
    const char* expected = std::getenv("TAVIK_EXPECTED_FACE");
    ASSERT_NE(expected, nullptr) << "run by ctest, with FONTCONFIG_FILE and the face it gives";
    char family[256];
    LookUpDialogFaceAhead(MAIN_DIALOG_FONT_NAME_JA, "ja");
    EXPECT_TRUE(DialogFaceName("No Such Face", "ja", family, sizeof family)) << "asked anew";
    // Another language's lookup asks anew too (whatever it finds here), and leaves the answer.
    DialogFaceName(MAIN_DIALOG_FONT_NAME_JA, "en", family, sizeof family);
    ASSERT_TRUE(DialogFaceName(MAIN_DIALOG_FONT_NAME_JA, "ja", family, sizeof family));
    EXPECT_EQ(std::string(family), expected);
    char tiny[4];
    EXPECT_FALSE(DialogFaceName(MAIN_DIALOG_FONT_NAME_JA, "ja", tiny, sizeof tiny))
        << "a lookup anew";
    LookUpDialogFaceAhead(MAIN_DIALOG_FONT_NAME_JA, "ja");
    EXPECT_FALSE(DialogFaceName(MAIN_DIALOG_FONT_NAME_JA, "ja", tiny, sizeof tiny))
        << "the answer kept does not fit: refused, never cut";
    ASSERT_TRUE(DialogFaceName(MAIN_DIALOG_FONT_NAME_JA, "ja", family, sizeof family));
    EXPECT_EQ(std::string(family), expected);
}

} // namespace
