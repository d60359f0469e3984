#pragma once

// What the dialog's rules share: the texts they type and expect (code page 932), the faces a
// run finds, and the fixture that gives each rule a fresh driver.

#include "dialog_driver.h"

#include "catalog/font_enum_scripted.h"
#include "catalog/font_list.h"
#include "resources/resource_ids.h"
#include "support/file_bytes.h"
#include "ui/dialog_services.h"

#include <gtest/gtest.h>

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
const std::string CannotCreate =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8d\xec\x90\xac\x82\xc5"
    "\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81\x42"; // ファイルを作成できません。
const std::string NoMemory = "\x8d\xec\x8b\xc6\x97\x70\x82\xcc\x83\x81\x83\x82\x83\x8a\x82\xf0"
                             "\x8a\x6d\x95\xdb\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81\x42";
const std::string RtfFilter = "\x83\x8a\x83\x62\x83\x60\x83\x65\x83\x4c\x83\x58\x83\x67\x8c\x60"
                              "\x8e\xae (*.rtf)"; // リッチテキスト形式 (*.rtf)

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

    // The one message box of a failed run.
    static void ExpectOneMessageBox(const std::string& text) {
        const std::vector<SeenMessageBox> boxes = MessageBoxesSeen();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Text, text);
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
