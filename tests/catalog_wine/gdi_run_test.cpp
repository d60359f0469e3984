// Whole catalogue runs through the real GDI enumeration, the real double-byte stepping and
// the system's file replacement, under Wine with the Japanese code page and the installed fonts.
// The expected document is built here from GDI's own answers and the catalogue's format.

#include "catalog/document.h"
#include "catalog/face_filter.h"
#include "catalog/font_enum.h"
#include "catalog/font_job.h"
#include "catalog/font_list.h"
#include "catalog/run_catalog.h"
#include "support/file_bytes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>
#include <windows.h>

namespace fs = std::filesystem;

namespace {

// Code page 932 face names of the IPA fonts that the setup installs.
const char IpaGothic[] = "IPA\x83\x53\x83\x56\x83\x62\x83\x4E";    // IPAゴシック
const char IpaMincho[] = "IPA\x96\xBE\x92\xA9";                    // IPA明朝
const char IpaPGothic[] = "IPA P\x83\x53\x83\x56\x83\x62\x83\x4E"; // IPA Pゴシック
const char IpaPMincho[] = "IPA P\x96\xBE\x92\xA9";                 // IPA P明朝
const char AsciiSampleEscaped[] = " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ["
                                  "\\\\]^_`abcdefghijklmnopqrstuvwxyz\\{|\\}~";

// One face as GDI reports it to a request for one character set.
struct Face {
    std::string Name;
    unsigned Family;
    unsigned CharSet;
};

int CALLBACK CollectTrueType(const LOGFONTA* font, const TEXTMETRICA*, DWORD fontType,
                             LPARAM faces) {
    if (fontType == TRUETYPE_FONTTYPE) {
        reinterpret_cast<std::vector<Face>*>(faces)->push_back(
            {font->lfFaceName, font->lfPitchAndFamily & 0xF0u, font->lfCharSet});
    }
    return 1;
}

// The faces a job must list: the TrueType answers of the requests in their order.
std::vector<Face> ExpectedFaces(const FontJob& job) {
    std::vector<BYTE> sets = {ANSI_CHARSET, SYMBOL_CHARSET, MAC_CHARSET};
    if (job.Dbcs == 1) {
        sets.push_back(SHIFTJIS_CHARSET);
    }
    std::vector<Face> all;
    HDC screen = GetDC(nullptr);
    for (BYTE set : sets) {
        LOGFONTA wanted = {};
        wanted.lfCharSet = set;
        EnumFontFamiliesExA(screen, &wanted, CollectTrueType, reinterpret_cast<LPARAM>(&all), 0);
    }
    ReleaseDC(nullptr, screen);
    std::vector<Face> kept;
    for (const Face& face : all) {
        if (!(job.Dbcs == 1 && job.Vertical == 0 && face.Name[0] == '@')) {
            kept.push_back(face);
        }
    }
    return kept;
}

// Code page 932: the lead bytes of a double-byte character.
bool IsCp932Lead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

std::string EscapeSingle(char c) {
    return (c == '\\' || c == '{' || c == '}') ? std::string("\\") + c : std::string(1, c);
}

std::string Hex(unsigned char c) {
    char out[5];
    std::snprintf(out, sizeof out, "\\'%02X", c);
    return out;
}

// A face name in the font table: special single bytes escaped, double-byte characters as
// they are, but as escapes where the trail byte is \\, { or }.
std::string TableName(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (IsCp932Lead(c) && i + 1 < text.size()) {
            const unsigned char trail = static_cast<unsigned char>(text[++i]);
            const bool syntax = trail == '\\' || trail == '{' || trail == '}';
            out += syntax ? Hex(c) + Hex(trail) : std::string{char(c), char(trail)};
        } else {
            out += EscapeSingle(static_cast<char>(c));
        }
    }
    return out;
}

bool HasDoubleByteCharacter(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (IsCp932Lead(static_cast<unsigned char>(text[i]))) {
            return true;
        }
    }
    return false;
}

// One group's RTF text in Unicode, added to piece by piece: ASCII as it is (right after a
// number set apart by a space, but a letter or an escape), every other character as \uN (N
// signed 16-bit) and its bytes in the reader's code page by the system's conversion, \ucN
// where their number changes; a code of code page 932 without a character as its bytes.
struct UnicodeText {
    std::string Out;
    size_t FallbackLength = 1;
    bool AfterNumber = false;

    void Add(const std::string& text, UINT readerCodePage) {
        for (size_t i = 0; i < text.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            const bool afterNumber = AfterNumber;
            AfterNumber = false;
            if (c < 0x80) {
                const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
                const bool special = c == '\\' || c == '{' || c == '}';
                Out += (afterNumber && !letter && !special ? " " : "") +
                       EscapeSingle(static_cast<char>(c));
                continue;
            }
            const int length = IsCp932Lead(c) && i + 1 < text.size() ? 2 : 1;
            wchar_t wide[2] = {};
            if (MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, &text[i], length, wide, 2) != 1) {
                for (int k = 0; k < length; ++k) {
                    Out += Hex(static_cast<unsigned char>(text[i + k]));
                }
                i += length - 1;
                continue;
            }
            char fallback[4];
            BOOL usedDefault = FALSE;
            int n = WideCharToMultiByte(readerCodePage, WC_NO_BEST_FIT_CHARS, wide, 1, fallback,
                                        sizeof fallback, nullptr, &usedDefault);
            n = n > 0 && !usedDefault ? n : 0;
            if (static_cast<size_t>(n) != FallbackLength) {
                FallbackLength = static_cast<size_t>(n);
                Out += "\\uc" + std::to_string(n);
            }
            Out += "\\u" + std::to_string(static_cast<int16_t>(wide[0]));
            for (int k = 0; k < n; ++k) {
                Out += Hex(static_cast<unsigned char>(fallback[k]));
            }
            AfterNumber = n == 0;
            i += length - 1;
        }
    }
};

bool HasByteAbove7F(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return true;
        }
    }
    return false;
}

std::string Number(long long n) {
    return std::to_string(n);
}

// Whether the ANSI face of that name has glyphs for A to Z and a to z, as the system gives
// their glyph indices.
bool HasLatinLetters(const std::string& name) {
    LOGFONTA wanted = {};
    wanted.lfCharSet = ANSI_CHARSET;
    std::snprintf(wanted.lfFaceName, sizeof wanted.lfFaceName, "%s", name.c_str());
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontIndirectA(&wanted);
    const HGDIOBJ previous = SelectObject(dc, font);
    WORD glyphs[52] = {};
    const wchar_t letters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const bool all = GetGlyphIndicesW(dc, letters, 52, glyphs, GGI_MARK_NONEXISTING_GLYPHS) == 52 &&
                     std::none_of(glyphs, glyphs + 52, [](WORD g) { return g == 0xFFFF; });
    SelectObject(dc, previous);
    DeleteObject(font);
    DeleteDC(dc);
    return all;
}

// The code page in which readers take a face's bytes: 932 for a Shift-JIS face and for one
// whose name the font table gives \cpg932, 1252 for another ANSI face.
UINT ReaderCodePage(const Face& face) {
    return face.CharSet == 128 || HasByteAbove7F(face.Name) ? 932 : 1252;
}

// The whole catalogue of a job over the given faces.
std::string ExpectedDocument(const FontJob& job, const std::vector<Face>& faces) {
    const std::string nl = "\r\n";
    std::string doc = "{\\rtf1\\ansi" + nl + "{\\fonttbl" + nl;
    long long latin = -1, firstRoman = -1, japanese = -1;
    for (size_t i = 0; i < faces.size(); ++i) {
        const Face& f = faces[i];
        // A code page 932 name outside set 128 names its code page.
        const bool namesCodePage = f.CharSet != 128 && HasByteAbove7F(f.Name);
        doc += "{\\f" + Number(i) + FamilyKeyword(static_cast<uint8_t>(f.Family)) + "\\fcharset" +
               Number(f.CharSet) + (namesCodePage ? "\\cpg932" : "") + " " + TableName(f.Name) +
               ";}" + nl;
        if (f.Family == 0x10 && f.CharSet == 0) {
            firstRoman = firstRoman < 0 ? static_cast<long long>(i) : firstRoman;
            if (latin < 0 && HasLatinLetters(f.Name)) {
                latin = i;
            }
        }
        if (japanese < 0 && f.CharSet == 128) {
            japanese = i;
        }
    }
    doc += "}" + nl + nl;
    latin = latin < 0 ? firstRoman : latin; // the names' face: with the letters, else any roman
    const UINT latinReader = ReaderCodePage(faces[latin < 0 ? 0 : latin]);
    // The samples of a Japanese face, after the ASCII sample: the Japanese sample's leading
    // space, and the one before the additional sample, end the words before them.
    UnicodeText japaneseSamples;
    japaneseSamples.Out = "\\par";
    japaneseSamples.Add(SampleText(true), 932);
    if (job.AdditionalSample[0] != '\0') {
        japaneseSamples.Out += "\\par ";
        japaneseSamples.Add(job.AdditionalSample, 932);
    }
    for (size_t j = 0; j < faces.size(); ++j) {
        const bool isJapanese = job.Dbcs == 1 && faces[j].CharSet == 128;
        // Double-byte names of any set are set in the Japanese default face where there is one;
        // a name is set apart from the font number by a space but where it begins with a letter.
        const std::string& name = faces[j].Name;
        UnicodeText line;
        line.AfterNumber = true;
        if (isJapanese || (job.Dbcs == 1 && japanese >= 0 && HasDoubleByteCharacter(name))) {
            line.Add(name, 932);
            doc += "{\\keepn\\fs" + Number(2ll * job.NameFontSize) + "\\f" + Number(japanese) +
                   "\\dbch\\af" + Number(japanese) + line.Out + "\\par}" + nl;
        } else {
            line.Add(name, latinReader);
            doc += "{\\keepn\\fs" + Number(2ll * job.NameFontSize) + "\\f" +
                   Number(latin < 0 ? 0 : latin) + line.Out + "\\par}" + nl;
        }
        doc += "{\\keep\\keepn\\fs" + Number(2ll * job.SampleFontSize) + "\\f" + Number(j) +
               (isJapanese ? "\\dbch\\af" + Number(j) : std::string()) + AsciiSampleEscaped;
        if (isJapanese) {
            doc += japaneseSamples.Out;
        }
        doc += "\\par\\pard\\par}" + nl;
    }
    return doc + nl + nl + "}" + nl;
}

std::vector<std::string> SplitLines(const std::string& doc) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = doc.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(doc.substr(start, end - start));
    }
    lines.push_back(doc.substr(start));
    return lines;
}

// Names the first line that differs, so that a fault shows as one readable line.
void ExpectSameDocument(const std::string& expected, const std::string& actual) {
    if (expected == actual) {
        return;
    }
    const std::vector<std::string> want = SplitLines(expected), got = SplitLines(actual);
    for (size_t i = 0; i < want.size() || i < got.size(); ++i) {
        const std::string w = i < want.size() ? want[i] : "<no line>";
        const std::string g = i < got.size() ? got[i] : "<no line>";
        if (w != g) {
            ADD_FAILURE() << "line " << i + 1 << " differs\n  expected: " << w.substr(0, 300)
                          << "\n  actual:   " << g.substr(0, 300);
            return;
        }
    }
    ADD_FAILURE() << "the documents differ only in their line ends";
}

// Every LF has its CR and every CR its LF.
bool LineEndsAreCrLf(const std::string& doc) {
    for (size_t i = 0; i < doc.size(); ++i) {
        const bool cr = doc[i] == '\r', lf = doc[i] == '\n';
        if ((lf && (i == 0 || doc[i - 1] != '\r')) ||
            (cr && (i + 1 == doc.size() || doc[i + 1] != '\n'))) {
            return false;
        }
    }
    return true;
}

bool HasTableEntry(const std::string& doc, unsigned charSet, const char* name) {
    return doc.find("\\fcharset" + Number(charSet) + " " + name + ";}\r\n") != std::string::npos;
}

class GdiRunTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GetACP(), 932u)
            << "Wine answers code page " << GetACP() << ", not 932: run the test under "
            << "LANG=ja_JP.UTF-8 with that locale generated (scripts/with-wine.sh does it)";
        home = fs::current_path();
        folder = fs::absolute(fs::path("gdi_run_test") /
                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }

    void TearDown() override {
        std::error_code ignored;
        fs::current_path(home, ignored);
        fs::remove_all(folder, ignored);
    }

    FontJob Job(int dbcs, int vertical, const char* sample, const std::string& path) {
        std::snprintf(additionalSample, sizeof additionalSample, "%s", sample);
        std::snprintf(saveFile, sizeof saveFile, "%s", path.c_str());
        return {dbcs,       vertical,         nameSize,
                sampleSize, additionalSample, sizeof additionalSample,
                saveFile,   sizeof saveFile};
    }

    fs::path home, folder;
    uint32_t nameSize = 11, sampleSize = 18;
    char additionalSample[AdditionalSampleBufferSize] = {};
    char saveFile[SaveFileBufferSize] = {};
};

struct JobCase {
    const char* Name;
    int Dbcs;
    int Vertical;
    uint32_t NameSize, SampleSize;
    const char* AdditionalSample;
};

TEST_F(GdiRunTest, WritesEveryTrueTypeFaceOfTheRequestedSetsInGdiOrder) {
    const JobCase cases[] = {
        {"defaults", 0, 0, 11, 18, ""},
        {"Vertical without Dbcs", 0, 1, 11, 18, ""},
        {"Dbcs 2 is off", 2, 1, 12, 20, "ABC"},
        // ｱ, ソ and 表 (trail bytes 0x5C), braces and a backslash.
        {"Japanese", 1, 0, 11, 18, "\xB1\x83\x5C\x95\x5C{a}\\"},
        {"Japanese with vertical faces", 1, 1, 9, 36, ""},
    };
    for (const JobCase& c : cases) {
        SCOPED_TRACE(c.Name);
        nameSize = c.NameSize;
        sampleSize = c.SampleSize;
        const fs::path path = folder / "catalogue.rtf";
        const FontJob job = Job(c.Dbcs, c.Vertical, c.AdditionalSample, path.string());
        const std::vector<Face> faces = ExpectedFaces(job);

        RunReport report = {};
        ASSERT_EQ(RunCatalog(job, &report), RunOk);
        const std::string doc = ReadFile(path);
        EXPECT_EQ(report.FaceCount, static_cast<int>(faces.size()));
        EXPECT_TRUE(LineEndsAreCrLf(doc));
        ExpectSameDocument(ExpectedDocument(job, faces), doc);

        // What the expected document must hold, so that it is never vacuous.
        size_t japaneseFaces = 0, verticalFaces = 0;
        for (const Face& f : faces) {
            japaneseFaces += f.CharSet == 128;
            verticalFaces += f.Name[0] == '@';
        }
        if (c.Dbcs == 1) {
            ASSERT_GE(japaneseFaces, 4u) << "no IPA faces: install fonts-ipafont-gothic and "
                                            "fonts-ipafont-mincho (scripts/setup.sh)";
            for (const char* name : {IpaGothic, IpaMincho, IpaPGothic, IpaPMincho}) {
                EXPECT_TRUE(HasTableEntry(doc, 128, name)) << name;
                EXPECT_EQ(HasTableEntry(doc, 128, ("@" + std::string(name)).c_str()),
                          c.Vertical == 1)
                    << "@" << name;
            }
        } else {
            EXPECT_EQ(japaneseFaces, 0u);
            EXPECT_EQ(doc.find("\\fcharset128 "), std::string::npos);
            EXPECT_EQ(doc.find("\\'"), std::string::npos);
        }
        if (c.Dbcs == 1 && c.Vertical == 0) {
            EXPECT_EQ(verticalFaces, 0u);
            EXPECT_EQ(doc.find(" @"), std::string::npos);
        }
    }
}

// The lines of one Japanese face, written out by hand: the name as Unicode with its code page
// 932 bytes in the first Shift-JIS face, then the three samples in the face itself, named as
// its double-byte font too.
TEST_F(GdiRunTest, JapaneseFaceNameLinesAreUnicodeInTheJapaneseDefaultFace) {
    const FontJob job = Job(1, 0, "\x83\x5C{a}", (folder / "j.rtf").string());
    ASSERT_EQ(RunCatalog(job), RunOk);
    const std::string doc = ReadFile(folder / "j.rtf");

    const std::vector<Face> faces = ExpectedFaces(job);
    long long first = -1, mincho = -1;
    for (size_t i = 0; i < faces.size(); ++i) {
        if (faces[i].CharSet == 128 && first < 0) {
            first = i;
        }
        if (faces[i].CharSet == 128 && faces[i].Name == IpaMincho) {
            mincho = i;
        }
    }
    ASSERT_GE(mincho, 0) << "IPA Mincho is not installed";

    const std::string nameLine = "\r\n{\\keepn\\fs22\\f" + Number(first) + "\\dbch\\af" +
                                 Number(first) +
                                 "IPA\\uc2\\u26126\\'96\\'BE\\u26397\\'92\\'A9\\par}\r\n";
    EXPECT_NE(doc.find(nameLine), std::string::npos) << nameLine;
    const std::string sampleStart =
        nameLine + "{\\keep\\keepn\\fs36\\f" + Number(mincho) + "\\dbch\\af" + Number(mincho) +
        AsciiSampleEscaped +
        "\\par \\u-143\\'B1\\u-142\\'B2\\u-141\\'B3\\u-140\\'B4\\u-139\\'B5\\u-138\\'B6"
        "\\u-98\\'DE\\u-137\\'B7\\u-98\\'DE\\u-136\\'B8\\u-98\\'DE\\u-135\\'B9\\u-98\\'DE"
        "\\u-134\\'BA\\u-98\\'DE\\u-118\\'CA\\u-97\\'DF\\u-117\\'CB\\u-97\\'DF\\u-116\\'CC"
        "\\u-97\\'DF\\u-115\\'CD\\u-97\\'DF\\u-114\\'CE\\u-97\\'DF"
        "\\uc2\\u12288\\'81\\'40\\u12289\\'81\\'41";
    const size_t at = doc.find(sampleStart);
    ASSERT_NE(at, std::string::npos);
    const size_t end = doc.find("\r\n", at + nameLine.size());
    const std::string sampleLine = doc.substr(at + nameLine.size(), end - at - nameLine.size());
    // × and ÷, and between them the code without a character as its bytes.
    EXPECT_NE(sampleLine.find("\\u215\\'81\\'7E\\'81\\'7F\\u247\\'81\\'80"), std::string::npos);
    const std::string tail = "\\u29081\\'EA\\'A4\\par \\u12477\\'83\\'5C\\{a\\}\\par\\pard\\par}";
    ASSERT_GE(sampleLine.size(), tail.size());
    EXPECT_EQ(sampleLine.substr(sampleLine.size() - tail.size()), tail);
}

TEST_F(GdiRunTest, RelativePathLandsInTheCurrentFolderAndReplacesAnOldFile) {
    const FontJob reference = Job(1, 1, "ABC", (folder / "reference.rtf").string());
    ASSERT_EQ(RunCatalog(reference), RunOk);
    const std::string expected = ReadFile(folder / "reference.rtf");
    ASSERT_GT(expected.size(), 1000u);

    // ソ and 表 end in 0x5C, the path separator's byte.
    const fs::path japaneseFolder = folder / L"\u30BD\u8868";
    fs::create_directories(japaneseFolder);
    fs::create_directories(folder / "sub");
    struct {
        const char* SaveFile;
        fs::path WhereItLands;
    } cases[] = {
        {"tk.rtf", folder / "tk.rtf"},
        {".\\sub\\tk.rtf", folder / "sub" / "tk.rtf"},
        {"\x83\x5C\x95\x5C\\tk.rtf", japaneseFolder / "tk.rtf"},
    };
    fs::current_path(folder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.SaveFile);
        WriteFile(c.WhereItLands, std::string(expected.size() * 2, 'x'));
        ASSERT_EQ(RunCatalog(Job(1, 1, "ABC", c.SaveFile)), RunOk);
        EXPECT_EQ(ReadFile(c.WhereItLands), expected);
    }
}

TEST_F(GdiRunTest, PathThatCannotBeCreatedFailsAndCreatesNothing) {
    const std::string missing = (folder / "missing").string();
    const struct {
        const char* Name;
        std::string SaveFile;
    } cases[] = {
        {"missing folder", missing + "\\catalogue.rtf"},
        {"folder as the path", folder.string()},
        {"folder with a closing separator", folder.string() + "\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        RunReport report = {-1, -1, {}, -1};
        EXPECT_EQ(RunCatalog(Job(1, 1, "", c.SaveFile), &report), RunCannotCreateFile);
        EXPECT_EQ(report.FaceCount, 0);
        EXPECT_EQ(report.Output.Stage, ReplaceStageCreate);
        EXPECT_FALSE(fs::exists(missing));
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_TRUE(fs::is_empty(folder));
    }
}

} // namespace

// The file's replacement: the new catalogue takes the old file's place and attributes; a
// read-only file is refused and kept; no temporary file stays behind.
TEST_F(GdiRunTest, ReplacesTheOldFileAndRefusesAReadOnlyOne) {
    const fs::path path = folder / "tk.rtf";
    WriteFile(path, "old");
    ASSERT_TRUE(SetFileAttributesA(path.string().c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_EQ(RunCatalog(Job(1, 0, "", path.string())), RunOk);
    EXPECT_GT(ReadFile(path).size(), 1000u);
    // A hidden catalogue stays hidden, under Wine too (whose ReplaceFile does not copy it).
    EXPECT_TRUE(GetFileAttributesA(path.string().c_str()) & FILE_ATTRIBUTE_HIDDEN)
        << "attributes " << std::hex << GetFileAttributesA(path.string().c_str());
    ASSERT_TRUE(SetFileAttributesA(path.string().c_str(), FILE_ATTRIBUTE_NORMAL));

    const fs::path readOnly = folder / "read-only.rtf";
    WriteFile(readOnly, "old catalogue");
    ASSERT_TRUE(SetFileAttributesA(readOnly.string().c_str(), FILE_ATTRIBUTE_READONLY));
    RunReport report = {};
    EXPECT_EQ(RunCatalog(Job(1, 0, "", readOnly.string()), &report), RunCannotCreateFile);
    EXPECT_EQ(report.Output.Stage, ReplaceStageCreate);
    EXPECT_EQ(report.Output.SystemError, static_cast<int32_t>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadFile(readOnly), "old catalogue");
    EXPECT_TRUE(GetFileAttributesA(readOnly.string().c_str()) & FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA(readOnly.string().c_str(), FILE_ATTRIBUTE_NORMAL);

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"read-only.rtf", "tk.rtf"}));
}

// A sink that ends every request at its first answer.
int EndAtFirstAnswer(const FontAnswer& font, void* answers) {
    static_cast<std::vector<int>*>(answers)->push_back(font.CharSet);
    return 0;
}

TEST(GdiEnumeration, ASinkReturningZeroEndsTheRequest) {
    const uint8_t sets[] = {ANSI_CHARSET, SHIFTJIS_CHARSET};
    std::vector<int> answers;
    EnumerateFonts(sets, 2, EndAtFirstAnswer, &answers);
    EXPECT_EQ(answers, (std::vector<int>{ANSI_CHARSET, SHIFTJIS_CHARSET}))
        << "one answer per request, and the next request still asked";
}

namespace {

// The types GDI answers for one face name in one character set.
struct TypedAnswers {
    const char* Name;
    std::vector<DWORD> Types;
};

int CALLBACK CollectTypes(const LOGFONTA* font, const TEXTMETRICA*, DWORD fontType,
                          LPARAM answers) {
    TypedAnswers& a = *reinterpret_cast<TypedAnswers*>(answers);
    if (std::strcmp(font->lfFaceName, a.Name) == 0) {
        a.Types.push_back(fontType);
    }
    return 1;
}

std::vector<DWORD> TypesOf(const char* name, BYTE charSet) {
    TypedAnswers answers = {name, {}};
    LOGFONTA wanted = {};
    wanted.lfCharSet = charSet;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExA(screen, &wanted, CollectTypes, reinterpret_cast<LPARAM>(&answers), 0);
    ReleaseDC(nullptr, screen);
    return answers.Types;
}

// 見本ゴシック, the generated Japanese face with CFF outlines.
const char CffGothic[] = "\x8c\xa9\x96{\x83S\x83V\x83"
                         "b\x83N";

} // namespace

// OpenType faces with PostScript (CFF) outlines, added for this process alone: GDI answers
// them with the device bit only, so a run leaves them out and counts them, and lists them
// when asked for all outlines. The fonts are the native build's generated ones.
TEST_F(GdiRunTest, PostScriptOutlinesAreCountedAndListedOnRequest) {
    const char* folderVariable = std::getenv("TAVIK_TEST_FONTS"); // a Unix path
    std::string fonts = std::string("Z:") + (folderVariable ? folderVariable : "");
    std::replace(fonts.begin(), fonts.end(), '/', '\\');
    if (!folderVariable || !fs::is_directory(fonts)) {
        GTEST_SKIP() << "no generated test fonts (TAVIK_TEST_FONTS): build the linux preset first";
    }
    const std::string files[] = {fonts + "\\cff.otf", fonts + "\\cff-gothic.otf"};
    for (const std::string& file : files) {
        ASSERT_GT(AddFontResourceExA(file.c_str(), FR_PRIVATE, nullptr), 0) << file;
    }
    const std::string vertical = std::string("@") + CffGothic;
    EXPECT_EQ(TypesOf("Tavik CFF", ANSI_CHARSET), std::vector<DWORD>{DEVICE_FONTTYPE});
    EXPECT_EQ(TypesOf(CffGothic, SHIFTJIS_CHARSET), std::vector<DWORD>{DEVICE_FONTTYPE});
    EXPECT_EQ(TypesOf(vertical.c_str(), SHIFTJIS_CHARSET), std::vector<DWORD>{DEVICE_FONTTYPE});

    const std::string anyCffGothic = std::string("*") + CffGothic;
    const char* patterns[] = {"Tavik CFF", anyCffGothic.c_str()};
    SetFaceFilter(patterns, 2);
    const fs::path path = folder / "cff.rtf";
    const FontJob job = Job(1, 1, "", path.string());
    RunReport report = {};
    EXPECT_EQ(RunCatalog(job, &report), RunNoMemory);
    EXPECT_EQ(report.PostScriptLeftOut, 3);
    EXPECT_FALSE(fs::exists(path));

    SetKeptOutlines(KeepAllOutlines);
    EXPECT_EQ(RunCatalog(job, &report), RunOk);
    SetKeptOutlines(KeepTrueTypeOutlines);
    SetFaceFilter(nullptr, 0);
    EXPECT_EQ(report.FaceCount, 3);
    EXPECT_EQ(report.PostScriptLeftOut, 0);
    const std::string doc = ReadFile(path);
    EXPECT_TRUE(HasTableEntry(doc, 0, "Tavik CFF"));
    EXPECT_NE(doc.find("\\fcharset128 @\x8c\xa9"), std::string::npos) << doc.substr(0, 300);

    for (const std::string& file : files) {
        EXPECT_TRUE(RemoveFontResourceExA(file.c_str(), FR_PRIVATE, nullptr)) << file;
    }
}
