#pragma once

// What the dialog's rules share: the texts they type (code page 932) and expect, the faces a
// run finds, and the fixture that gives each rule a fresh driver.

#include "dialog_driver.h"

#include "catalog/font_enum_scripted.h"
#include "catalog/font_list.h"
#include "resources/resource_ids.h"
#include "support/file_bytes.h"
#include "ui/dialog_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>

// Code page 932 texts.
const std::string MsJapanese = "\x82\x6c\x82\x72";      // ＭＳ
const std::string Nihongo = "\x93\xfa\x96\x7b\x8c\xea"; // 日本語
const std::string JapaneseSample = "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x54\x83\x93\x83\x76"
                                   "\x83\x8b ABC"; // 日本語のサンプル ABC
const std::string FullWidthOne = "\x82\x50";       // １
const std::string Kanji = "\x8a\xbf";              // 漢

// A Japanese text where the fields hold Japanese, else one of single bytes that the rule
// treats alike.
inline std::string JapaneseOr(const std::string& japanese, const std::string& other) {
    return FieldsHoldJapanese() ? japanese : other;
}
// True for a text the fields cannot hold where the code page is not 932: a case of it has
// nothing to check there.
inline bool OutsideTheFields(const std::string& text) {
    if (FieldsHoldJapanese()) {
        return false;
    }
    for (unsigned char byte : text) {
        if (byte >= 0x80) {
            return true;
        }
    }
    return false;
}

// What the dialog says, as the user reads it (UTF-8), in the language it shows: Japanese on
// a Japanese interface, English on every other.
inline std::string Said(const char* english, const char* japanese) {
    return DialogShowsJapanese() ? japanese : english;
}
inline std::string CannotCreate() {
    return Said("Cannot create the file.", "ファイルを作成できません。");
}
inline std::string NoMemory() {
    return Said("Cannot obtain working memory.", "作業用のメモリを確保できません。");
}
inline std::string NoFace() {
    return Said("No TrueType font was found.", "TrueType フォントが見つかりません。");
}
inline std::string PathTooLong() {
    return Said("The path is longer than 259 bytes.", "パスが 259 バイトを超えています。");
}
inline std::string RtfFilter() {
    return Said("Rich Text Format (*.rtf)", "リッチテキスト形式 (*.rtf)");
}

inline void PrintTo(const StoredOptions& options, std::ostream* out) {
    if (!options.Present) {
        *out << "nothing stored";
        return;
    }
    *out << options.ValueCount << " values: " << options.NameFontSize << ", "
         << options.SampleFontSize << ", \"" << options.SaveFile << "\", " << options.Dbcs << ", "
         << options.Vertical << ", \"" << options.AdditionalSample << "\"";
}

inline std::string Repeated(const std::string& text, int count) {
    std::string repeated;
    for (int i = 0; i < count; ++i) {
        repeated += text;
    }
    return repeated;
}

inline bool FileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

inline void RemoveFile(const std::string& path) {
    std::error_code error;
    std::filesystem::remove(path, error);
}

// The faces every run finds: a roman ANSI face, a symbol face and a Japanese one.
inline void ScriptCatalogFaces() {
    ScriptFonts({{"Times New Roman", RomanFamily, 0, TrueTypeFontType},
                 {"Symbol", RomanFamily, 2, TrueTypeFontType},
                 {"MS Gothic-like", RomanFamily, 128, TrueTypeFontType}});
}

// The files the rules write in the working folder.
const char* const RuleFiles[] = {"tk.rtf", "fonts.rtf", "chosen.rtf", "exists.rtf"};

class DialogRules : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDialogDriver();
        ScriptCatalogFaces();
        for (const char* file : RuleFiles) {
            RemoveFile(file);
        }
    }
    void TearDown() override {
        CloseDialog();
        for (const char* file : RuleFiles) {
            RemoveFile(file);
        }
    }

    // What the first start shows.
    static void ExpectDefaultsShown() {
        EXPECT_EQ(TextOf(IDC_NAMESIZE), "11");
        EXPECT_EQ(TextOf(IDC_SAMPLESIZE), "18");
        EXPECT_EQ(TextOf(IDC_SAVEFILE), "tk.rtf");
        EXPECT_EQ(TextOf(IDC_ADDSAMPLE), "");
        EXPECT_FALSE(IsChecked(IDC_DBCS));
        EXPECT_FALSE(IsChecked(IDC_VERTICAL));
        EXPECT_FALSE(IsEnabled(IDC_VERTICAL));
        EXPECT_FALSE(IsEnabled(IDC_ADDSAMPLE));
        EXPECT_FALSE(IsEnabled(IDC_ADDSAMPLE_LABEL));
        EXPECT_TRUE(IsEnabled(IDOK));
    }

    // The one message box of a failed run: its text, or with reasonFollows its text and then
    // the system's reason (not empty, one line).
    static void ExpectOneMessageBox(const std::string& text, bool reasonFollows = false) {
        const std::vector<SeenMessageBox> boxes = MessageBoxesSeen();
        ASSERT_EQ(boxes.size(), 1u);
        if (reasonFollows) {
            EXPECT_EQ(boxes[0].Text.substr(0, text.size()), text);
            const std::string reason =
                boxes[0].Text.substr(std::min(text.size(), boxes[0].Text.size()));
            EXPECT_NE(reason, "") << boxes[0].Text;
            EXPECT_EQ(reason.find('\n'), std::string::npos) << boxes[0].Text;
        } else {
            EXPECT_EQ(boxes[0].Text, text);
        }
        EXPECT_EQ(boxes[0].Caption, "Tavik");
        EXPECT_NE(boxes[0].Buttons, 0); // OK only, where seen
        EXPECT_LE(boxes[0].Buttons, 1);
        EXPECT_NE(boxes[0].ShowsIcon, 1);
    }

    // A full path of exactly bytes bytes to a file in the working folder.
    static std::string PathOfBytes(size_t bytes) {
        const size_t folder = DialogPath("").size();
        EXPECT_LT(bytes - folder, 250u) << "one file name must hold the rest";
        return DialogPath(std::string(bytes - folder - 4, 'p') + ".rtf");
    }
};
