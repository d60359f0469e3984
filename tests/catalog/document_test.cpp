// The bytes of the catalogue: escaping, samples, family keywords and whole documents.

#include "catalog/dbcs.h"
#include "catalog/document.h"
#include "cp932_text.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

bool AppendToString(void* context, const char* bytes, size_t count) {
    static_cast<std::string*>(context)->append(bytes, count);
    return true;
}

// Runs write into a fresh stream and returns what reached the sink.
template <typename Write> std::string Captured(Write write) {
    std::string out;
    auto stream = std::make_unique<CatalogStream>();
    OpenStream(*stream, AppendToString, &out);
    write(*stream);
    EXPECT_TRUE(CloseStream(*stream));
    return out;
}

std::string TableName(const std::string& name) {
    return Captured([&](CatalogStream& s) { WriteTableName(s, ShiftJisCodePage, name.c_str()); });
}

std::string Text(const std::string& text, TextCodePages pages, GroupText group = {1, false}) {
    return Captured([&](CatalogStream& s) { WriteText(s, text.c_str(), pages, group); });
}

TEST(TextEscaping, FaceNamesInTheFontTable) {
    const struct {
        const char* What;
        std::string Name;
        std::string Written;
    } cases[] = {
        {"plain ASCII", "Arial 12", "Arial 12"},
        {"empty", "", ""},
        {"backslash and braces", "a\\b{c}", "a\\\\b\\{c\\}"},
        // Raw, a trail byte that is RTF syntax would end the name for many readers.
        {"trail byte 0x5C (so)", "\x83\x5C", "\\'83\\'5C"},
        {"trail byte 0x7B (plus)", "\x81\x7B", "\\'81\\'7B"},
        {"trail byte 0x7D (plus-minus)", "\x81\x7D", "\\'81\\'7D"},
        {"other trail bytes stay raw", "\x83\x5B\x83\x5D\x83\x7C", "\x83\x5B\x83\x5D\x83\x7C"},
        {"trail byte 0x7F taken as a pair", "\x81\x7F{", "\x81\x7F\\{"},
        {"half-width katakana stays single", "\xB1\xDE", "\xB1\xDE"},
        {"lead byte before the terminator", "a\x81", "a\x81"},
        {"newline is CR LF, also as a trail byte", "\n\x81\n", "\r\n\x81\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(TableName(c.Name), c.Written);
    }
}

// Text is written as its Unicode values with the bytes that a reader without \u takes in the
// face's code page; the cases whose text is in the ANSI code page hold where it is theirs.
TEST(TextEscaping, UnicodeWithTheReadersBytes) {
    const TextCodePages japanese = {ShiftJisCodePage, ShiftJisCodePage};
    const TextCodePages japaneseInLatin = {ShiftJisCodePage, WesternCodePage};
    const TextCodePages westernInJapanese = {WesternCodePage, ShiftJisCodePage};
    const TextCodePages western = {WesternCodePage, WesternCodePage};
    const struct {
        const char* What;
        TextCodePages Pages;
        bool AfterNumber;
        std::string Input;
        std::string Written;
    } cases[] = {
        {"ASCII with RTF's special characters", japanese, false, "a\\b{c} 12", "a\\\\b\\{c\\} 12"},
        {"empty", japanese, true, "", ""},
        {"newline is CR LF", japanese, false, "a\nb", "a\r\nb"},
        // \uc counts the fallback's bytes; a group starts at 1.
        {"a double-byte character sets \\uc2, a single-byte one \\uc1 again", japanese, false,
         "\xB1\x83\x5C\x95\x5C\xB1",
         "\\u-143\\'B1\\uc2\\u12477\\'83\\'5C\\u-30616\\'95\\'5C\\uc1\\u-143\\'B1"},
        {"Unicode below 0x8000 positive, upper-case hex digits", japanese, false, "\x96\xBE",
         "\\uc2\\u26126\\'96\\'BE"},
        {"lead byte range E0 to FC", japanese, false, "\xEA\xA4\xFC\x40",
         "\\uc2\\u29081\\'EA\\'A4\\u-25892\\'FC\\'40"},
        {"a code without a character keeps its bytes", japanese, false,
         "\x81\x7F"
         "a",
         "\\'81\\'7Fa"},
        {"lead byte before the terminator", japanese, false, "a\x81", "a\\'81"},
        {"0x0A as trail byte", japanese, false, "\x81\n", "\\'81\\'0A"},
        // A Japanese name in a Latin face: code page 1252 has no form, a few symbols it has.
        {"\\u alone where the reader's code page has no form", japaneseInLatin, false,
         "IPA\x83\x53\x83\x56", "IPA\\uc0\\u12468\\u12471"},
        {"after \\u alone a digit, a space or a sign is delimited, a letter is not",
         japaneseInLatin, false,
         "\x83\x53"
         "1\x83\x53 \x83\x53@\x83\x53x",
         "\\uc0\\u12468 1\\u12468  \\u12468 @\\u12468x"},
        {"a symbol that both code pages have", japaneseInLatin, false, "\x81\x7E\x83\x53\x81\x7E",
         "\\u215\\'D7\\uc0\\u12468\\uc1\\u215\\'D7"},
        {"half-width katakana", japaneseInLatin, false, "\xB1", "\\uc0\\u-143"},
        {"a digit after the font number", japanese, true, "9\x83\x53", " 9\\uc2\\u12468\\'83\\'53"},
        // Western text: in a Japanese face, code page 932's bytes where it has the character.
        {"Western text in a Japanese face", westernInJapanese, false, "Caf\xE9 \xD7\xE9",
         "Caf\\uc0\\u233  \\uc2\\u215\\'81\\'7E\\uc0\\u233"},
        {"Western text in a Latin face", western, false, "Caf\xE9 \x80",
         "Caf\\u233\\'E9 \\u8364\\'80"},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.Pages.Source != ShiftJisCodePage && c.Pages.Source != AnsiCodePage()) {
            continue; // text in another system's code page
        }
        ++run;
        EXPECT_EQ(Text(c.Input, c.Pages, {1, c.AfterNumber}), c.Written);
    }
    EXPECT_GE(run, 12);
}

TEST(TextEscaping, LongTextCrossesTheStreamBuffer) {
    std::string text;
    std::string expected;
    for (int i = 0; i < 40000; ++i) {
        text += "\x96\xBE{";
        expected += "\\u26126\\'96\\'BE\\{";
    }
    EXPECT_EQ(Text(text, {ShiftJisCodePage, ShiftJisCodePage}), "\\uc2" + expected);
}

TEST(FamilyKeywords, ByFamilyNibble) {
    const struct {
        uint8_t Family;
        const char* Keyword;
    } cases[] = {{0x00, "\\fnil"},    {0x10, "\\froman"},  {0x20, "\\fswiss"},
                 {0x30, "\\fmodern"}, {0x40, "\\fscript"}, {0x50, "\\fdecor"},
                 {0x60, "\\fnil"},    {0xA0, "\\fnil"},    {0xF0, "\\fnil"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(FamilyKeyword(c.Family), c.Keyword) << int(c.Family);
    }
}

std::string AsciiSample() {
    std::string s;
    for (char c = 0x20; c <= 0x7E; ++c) {
        s += c;
    }
    return s;
}

// The Japanese sample's text, before and after the code 0x817F that has no character.
const std::string JapaneseBefore817F = " ｱｲｳｴｵｶﾞｷﾞｸﾞｹﾞｺﾞﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ"
                                       "　、。，．・：；？！゛゜´｀¨＾￣＿ヽヾゝゞ〃仝々〆〇ー―／＼"
                                       "｝〈〉《》「」『』【】＋－±×";
const std::string JapaneseAfter817F =
    "÷＝≠＜＞≦≧∞∴♂♀°′″℃￥＄￠￡％＃＆＊＠§☆★○●◎◇◆□■△▲▽▼※〒→←↑↓〓"
    "０１２３４５６７８９ａｂｃｄｅｆｇｈｉｊｋｌｍＮＯＰＱＲＳＴＵＶＷＸＹＺ"
    "あいうえおがぎぐげごぱぴぷぺぽアイウエオガギグゲゴパピプペポ"
    "ΑΒΓΔΕΖΗΘΙΚΛΜνξοπρστυφχψωАБВГДЕЁЖЗИЙКЛМНОпрстуфхцчшщъыьэюя"
    "亜唖娃阿哀愛挨姶逢葵茜穐悪握渥旭齦齧齬齪齷齲齶龕龜龠堯槇遙瑤凜熙";

// The Japanese sample as the runs give it in text, converted by the system.
std::string JapaneseSample() {
    return Cp932(JapaneseBefore817F) + "\x81\x7F" + Cp932(JapaneseAfter817F);
}

// Text in a Japanese face as a word processor writes it, from its UTF-8 form: ASCII as
// itself, every other character as its \u value (decoded from UTF-8) with its code page 932
// bytes (converted by the system), and \uc where the number of those bytes changes.
struct InJapaneseFace {
    std::string Written;
    size_t FallbackLength = 1;

    InJapaneseFace& operator<<(const std::string& utf8) {
        for (size_t i = 0; i < utf8.size();) {
            const unsigned char lead = static_cast<unsigned char>(utf8[i]);
            const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            const std::string character = utf8.substr(i, length);
            i += length;
            if (length == 1) {
                Written += character;
                continue;
            }
            unsigned code = lead & (0xFF >> (length + 1));
            for (size_t k = 1; k < length; ++k) {
                code = code << 6 | (static_cast<unsigned char>(character[k]) & 0x3F);
            }
            const std::string bytes = Cp932(character);
            if (bytes.size() != FallbackLength) {
                FallbackLength = bytes.size();
                Written += "\\uc" + std::to_string(FallbackLength);
            }
            Written += "\\u" + std::to_string(code > 0x7FFF ? static_cast<int>(code) - 0x10000
                                                            : static_cast<int>(code));
            for (const char b : bytes) {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\'%02X", static_cast<unsigned char>(b));
                Written += hex;
            }
        }
        return *this;
    }
};

std::string Japanese(const std::string& utf8) {
    return (InJapaneseFace() << utf8).Written;
}

TEST(Samples, ExactBytes) {
    EXPECT_EQ(std::string(SampleText(false)), AsciiSample());
    EXPECT_EQ(std::string(SampleText(false)).size(), 95u);

    const std::string japanese = SampleText(true);
    EXPECT_EQ(japanese.size(), 520u);
    EXPECT_EQ(japanese, JapaneseSample());
    // Run 3 keeps the code that has no character, between × and ÷.
    EXPECT_EQ(japanese.substr(26 + 62 + 30, 2), "\x81\x7F");
    // Each call rebuilds the shared buffer.
    EXPECT_EQ(std::string(SampleText(false)), AsciiSample());
}

FontEntry Entry(const std::string& name, uint8_t family, uint8_t charSet) {
    FontEntry e = {};
    name.copy(e.FaceName, sizeof e.FaceName - 1);
    e.Family = family;
    e.CharSet = charSet;
    return e;
}

std::string Document(const FontJob& job, std::vector<FontEntry> entries, int32_t latin,
                     int32_t japanese) {
    const FontList list = {entries.data(), static_cast<int32_t>(entries.size()), latin, japanese};
    return Captured([&](CatalogStream& s) { WriteCatalogDocument(s, job, list); });
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        out += line + "\r\n";
    }
    return out;
}

const std::string EscapedAscii =
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\\\]^_`"
    "abcdefghijklmnopqrstuvwxyz\\{|\\}~";

// The Japanese sample as written: a character whose fallback is its own code page 932 bytes,
// the code without a character as its bytes alone.
std::string EscapedJapanese() {
    InJapaneseFace sample;
    sample << JapaneseBefore817F;
    sample.Written += "\\'81\\'7F";
    return (sample << JapaneseAfter817F).Written;
}

// The document without the words that keep a face's lines on one page.
std::string WithoutPageKeeping(std::string doc) {
    for (const std::string word : {"\\keep\\keepn", "\\keepn", "\\pard"}) {
        for (size_t at; (at = doc.find(word)) != std::string::npos;) {
            doc.erase(at, word.size());
        }
    }
    return doc;
}

TEST(CatalogDocument, TwoLatinFaces) {
    char sample[64] = "";
    char path[260] = "tk.rtf";
    const FontJob job = {0, 0, 11, 18, sample, 64, path, 260};
    const std::string doc =
        Document(job, {Entry("Century", 0x10, 0), Entry("Arial", 0x20, 0)}, 0, -1);
    EXPECT_EQ(doc, Lines({
                       "{\\rtf1\\ansi",
                       "{\\fonttbl",
                       "{\\f0\\froman\\fcharset0 Century;}",
                       "{\\f1\\fswiss\\fcharset0 Arial;}",
                       "}",
                       "",
                       "{\\keepn\\fs22\\f0Century\\par}",
                       "{\\keep\\keepn\\fs36\\f0" + EscapedAscii + "\\par\\pard\\par}",
                       "{\\keepn\\fs22\\f0Arial\\par}",
                       "{\\keep\\keepn\\fs36\\f1" + EscapedAscii + "\\par\\pard\\par}",
                       "",
                       "",
                       "}",
                   }));
}

// ASCII names keep every byte they had before the page keeping, in Latin and Japanese jobs.
TEST(CatalogDocument, AsciiNamesChangeOnlyByPageKeeping) {
    char sample[64] = "";
    char path[260] = "tk.rtf";
    for (const int dbcs : {0, 1}) {
        SCOPED_TRACE(dbcs);
        const FontJob job = {dbcs, 0, 11, 18, sample, 64, path, 260};
        const std::string doc = Document(job,
                                         {Entry("Century", 0x10, 0), Entry("Arial", 0x20, 0),
                                          Entry("Sym{b}ol\\", 0x00, 2), Entry("Arial", 0x20, 77)},
                                         0, -1);
        EXPECT_EQ(WithoutPageKeeping(doc), Lines({
                                               "{\\rtf1\\ansi",
                                               "{\\fonttbl",
                                               "{\\f0\\froman\\fcharset0 Century;}",
                                               "{\\f1\\fswiss\\fcharset0 Arial;}",
                                               "{\\f2\\fnil\\fcharset2 Sym\\{b\\}ol\\\\;}",
                                               "{\\f3\\fswiss\\fcharset77 Arial;}",
                                               "}",
                                               "",
                                               "{\\fs22\\f0Century\\par}",
                                               "{\\fs36\\f0" + EscapedAscii + "\\par\\par}",
                                               "{\\fs22\\f0Arial\\par}",
                                               "{\\fs36\\f1" + EscapedAscii + "\\par\\par}",
                                               "{\\fs22\\f0Sym\\{b\\}ol\\\\\\par}",
                                               "{\\fs36\\f2" + EscapedAscii + "\\par\\par}",
                                               "{\\fs22\\f0Arial\\par}",
                                               "{\\fs36\\f3" + EscapedAscii + "\\par\\par}",
                                               "",
                                               "",
                                               "}",
                                           }));
    }
}

// One entry of each kind, in a Japanese job and (without the Shift-JIS entries) a Latin one,
// under code page 932. Code page 932 names outside set 128 carry \cpg932 in the table; a
// double-byte character whose trail byte is a backslash or a brace is written as escapes
// there, in every set. Their name lines are in the Japanese default face where there is one,
// else in the Latin one, where code page 1252 has no form for their characters.
TEST(CatalogDocument, EntriesOfEveryKind) {
    if (AnsiCodePage() != ShiftJisCodePage) {
        GTEST_SKIP() << "names in code page 932";
    }
    const std::string ipaGothic = "IPA\x83\x53\x83\x56\x83\x62\x83\x4E";        // IPAゴシック
    const std::string ipaMincho = "IPA\x96\xBE\x92\xA9";                        // IPA明朝
    const std::string soHyoTesuto = "\x83\x5C\x95\x5C\x83\x65\x83\x58\x83\x67"; // ソ表テスト
    const std::string maaku = "\x83\x7D\x81\x5B\x83\x4E";                       // マーク
    const std::string soHyoTesutoInTable = "\\'83\\'5C\\'95\\'5C\x83\x65\x83\x58\x83\x67";
    const std::string sample = "{\\keep\\keepn\\fs36";
    const std::string sampleEnd = EscapedAscii + "\\par\\pard\\par}";
    char path[260] = "tk.rtf";

    char japaneseSample[64] = "ABC";
    const FontJob japanese = {1, 0, 11, 18, japaneseSample, 64, path, 260};
    EXPECT_EQ(Document(japanese,
                       {Entry("Century", 0x10, 0), Entry(ipaGothic, 0x30, 0),
                        Entry(soHyoTesuto, 0x10, 0), Entry(maaku, 0x50, 2),
                        Entry(ipaMincho, 0x30, 128), Entry(soHyoTesuto, 0x10, 128)},
                       0, 4),
              Lines({
                  "{\\rtf1\\ansi",
                  "{\\fonttbl",
                  "{\\f0\\froman\\fcharset0 Century;}",
                  "{\\f1\\fmodern\\fcharset0\\cpg932 " + ipaGothic + ";}",
                  "{\\f2\\froman\\fcharset0\\cpg932 " + soHyoTesutoInTable + ";}",
                  "{\\f3\\fdecor\\fcharset2\\cpg932 \\'83\\'7D\x81\x5B\x83\x4E;}",
                  "{\\f4\\fmodern\\fcharset128 " + ipaMincho + ";}",
                  "{\\f5\\froman\\fcharset128 " + soHyoTesutoInTable + ";}",
                  "}",
                  "",
                  "{\\keepn\\fs22\\f0Century\\par}",
                  sample + "\\f0" + sampleEnd,
                  "{\\keepn\\fs22\\f4\\dbch\\af4IPA\\uc2\\u12468\\'83\\'53\\u12471\\'83\\'56"
                  "\\u12483\\'83\\'62\\u12463\\'83\\'4E\\par}",
                  sample + "\\f1" + sampleEnd,
                  "{\\keepn\\fs22\\f4\\dbch\\af4" + Japanese("ソ表テスト") + "\\par}",
                  sample + "\\f2" + sampleEnd,
                  "{\\keepn\\fs22\\f4\\dbch\\af4\\uc2\\u12510\\'83\\'7D\\u12540\\'81\\'5B"
                  "\\u12463\\'83\\'4E\\par}",
                  sample + "\\f3" + sampleEnd,
                  "{\\keepn\\fs22\\f4\\dbch\\af4IPA\\uc2\\u26126\\'96\\'BE\\u26397\\'92\\'A9\\par}",
                  sample + "\\f4\\dbch\\af4" + EscapedAscii + "\\par" + EscapedJapanese() +
                      "\\par ABC\\par\\pard\\par}",
                  "{\\keepn\\fs22\\f4\\dbch\\af4" + Japanese("ソ表テスト") + "\\par}",
                  sample + "\\f5\\dbch\\af5" + EscapedAscii + "\\par" + EscapedJapanese() +
                      "\\par ABC\\par\\pard\\par}",
                  "",
                  "",
                  "}",
              }));

    char noSample[64] = "";
    const FontJob latin = {0, 0, 11, 18, noSample, 64, path, 260};
    EXPECT_EQ(Document(latin,
                       {Entry("Century", 0x10, 0), Entry(ipaGothic, 0x30, 0),
                        Entry(soHyoTesuto, 0x10, 0), Entry(maaku, 0x50, 2)},
                       0, -1),
              Lines({
                  "{\\rtf1\\ansi",
                  "{\\fonttbl",
                  "{\\f0\\froman\\fcharset0 Century;}",
                  "{\\f1\\fmodern\\fcharset0\\cpg932 " + ipaGothic + ";}",
                  "{\\f2\\froman\\fcharset0\\cpg932 " + soHyoTesutoInTable + ";}",
                  "{\\f3\\fdecor\\fcharset2\\cpg932 \\'83\\'7D\x81\x5B\x83\x4E;}",
                  "}",
                  "",
                  "{\\keepn\\fs22\\f0Century\\par}",
                  sample + "\\f0" + sampleEnd,
                  "{\\keepn\\fs22\\f0IPA\\uc0\\u12468\\u12471\\u12483\\u12463\\par}",
                  sample + "\\f1" + sampleEnd,
                  "{\\keepn\\fs22\\f0\\uc0\\u12477\\u-30616\\u12486\\u12473\\u12488\\par}",
                  sample + "\\f2" + sampleEnd,
                  "{\\keepn\\fs22\\f0\\uc0\\u12510\\u12540\\u12463\\par}",
                  sample + "\\f3" + sampleEnd,
                  "",
                  "",
                  "}",
              }));
}

// Under a Western system's code page (1252) the Latin names and the additional sample are
// code page 1252 text, the Shift-JIS faces' names code page 932 all the same. A name with é
// stays in the Latin face; "Café" under a Japanese face has no form for é in code page 932.
TEST(CatalogDocument, WesternCodePage) {
    if (AnsiCodePage() != WesternCodePage) {
        GTEST_SKIP() << "names and sample in code page 1252";
    }
    const std::string ipaMincho = "IPA\x96\xBE\x92\xA9"; // IPA明朝
    char sample[64] = "Caf\xE9";
    char path[260] = "tk.rtf";
    const FontJob job = {1, 0, 11, 18, sample, 64, path, 260};
    const std::string doc = Document(job,
                                     {Entry("Century", 0x10, 0), Entry("Caf\xE9 Sans", 0x20, 0),
                                      Entry(ipaMincho, 0x30, 128), Entry("\x83\x5C", 0x20, 128)},
                                     0, 2);
    const std::string sampleStart = "{\\keep\\keepn\\fs36";
    EXPECT_EQ(doc, Lines({
                       "{\\rtf1\\ansi",
                       "{\\fonttbl",
                       "{\\f0\\froman\\fcharset0 Century;}",
                       "{\\f1\\fswiss\\fcharset0\\cpg1252 Caf\xE9 Sans;}",
                       "{\\f2\\fmodern\\fcharset128 " + ipaMincho + ";}",
                       "{\\f3\\fswiss\\fcharset128 \\'83\\'5C;}",
                       "}",
                       "",
                       "{\\keepn\\fs22\\f0Century\\par}",
                       sampleStart + "\\f0" + EscapedAscii + "\\par\\pard\\par}",
                       "{\\keepn\\fs22\\f0Caf\\u233\\'E9 Sans\\par}",
                       sampleStart + "\\f1" + EscapedAscii + "\\par\\pard\\par}",
                       "{\\keepn\\fs22\\f2\\dbch\\af2IPA\\uc2\\u26126\\'96\\'BE\\u26397\\'92\\'A9"
                       "\\par}",
                       sampleStart + "\\f2\\dbch\\af2" + EscapedAscii + "\\par" +
                           EscapedJapanese() + "\\par Caf\\uc0\\u233\\par\\pard\\par}",
                       "{\\keepn\\fs22\\f2\\dbch\\af2\\uc2\\u12477\\'83\\'5C\\par}",
                       sampleStart + "\\f3\\dbch\\af3" + EscapedAscii + "\\par" +
                           EscapedJapanese() + "\\par Caf\\uc0\\u233\\par\\pard\\par}",
                       "",
                       "",
                       "}",
                   }));
}

TEST(CatalogDocument, JapaneseRulesAndDefaults) {
    char sample[64] = "a{b}";
    char path[260] = "tk.rtf";
    const std::string gothic = "\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E"; // ＭＳ ゴシック
    const std::vector<FontEntry> entries = {Entry("Arial", 0x20, 0), Entry(gothic, 0x30, 128),
                                            Entry("Sym{b}ol\\", 0x00, 2)};

    // Dbcs 1: the Japanese face is named in the Japanese default, the others in font 0 when
    // no roman ANSI face exists; the additional sample keeps its letters and is escaped.
    FontJob job = {1, 0, 0, 999, sample, 64, path, 260};
    std::string doc = Document(job, entries, -1, 1);
    EXPECT_NE(doc.find("{\\keepn\\fs0\\f0Arial\\par}\r\n"), std::string::npos);
    EXPECT_NE(doc.find("{\\keepn\\fs0\\f1\\dbch\\af1" + Japanese("ＭＳ ゴシック") + "\\par}"),
              std::string::npos);
    EXPECT_NE(doc.find("\\par a\\{b\\}\\par\\pard\\par}\r\n"), std::string::npos);
    EXPECT_NE(doc.find("{\\f2\\fnil\\fcharset2 Sym\\{b\\}ol\\\\;}"), std::string::npos);
    EXPECT_NE(doc.find("{\\keepn\\fs0\\f0Sym\\{b\\}ol\\\\\\par}"), std::string::npos);
    EXPECT_NE(doc.find("{\\keep\\keepn\\fs1998\\f2 !"), std::string::npos);
    EXPECT_EQ(doc.find("\\u12288\\'81\\'40"), doc.rfind("\\u12288\\'81\\'40"))
        << "one Japanese sample only";

    // Any other Dbcs: no face is Japanese, even of set 128; its name, code page 932 all the
    // same, is read in the Latin face, where code page 1252 has no form for it.
    job.Dbcs = 2;
    doc = Document(job, entries, -1, 1);
    EXPECT_NE(doc.find("{\\keepn\\fs0\\f0\\uc0\\u-211\\u-205  \\u12468\\u12471\\u12483\\u12463"
                       "\\par}"),
              std::string::npos);
    EXPECT_EQ(doc.find("\\dbch"), std::string::npos);
    EXPECT_EQ(doc.find("\\'81\\'40"), std::string::npos);
    EXPECT_EQ(doc.find("a\\{b\\}"), std::string::npos);

    // An empty additional sample adds nothing after the Japanese sample.
    job.Dbcs = 1;
    sample[0] = '\0';
    doc = Document(job, entries, -1, 1);
    EXPECT_NE(doc.find("\\u29081\\'EA\\'A4\\par\\pard\\par}"), std::string::npos);
}

// A name line's text follows the font number directly, where it begins with a letter; any
// other first character gets a space before it, so that a digit does not become part of the
// number, a space is not taken as its delimiter, and a sign is not dropped as one (pandoc).
// RTF's special characters begin with a backslash of their own.
TEST(CatalogDocument, NameThatBeginsWithOtherThanALetter) {
    char sample[64] = "";
    char path[260] = "tk.rtf";
    const FontJob job = {1, 0, 11, 18, sample, 64, path, 260};
    const struct {
        const char* What;
        std::string Name;
        std::string Line;
    } cases[] = {
        {"the first digit", "0 Zero", "{\\keepn\\fs22\\f0 0 Zero\\par}"},
        {"a digit", "1942 Report", "{\\keepn\\fs22\\f0 1942 Report\\par}"},
        {"the last digit", "9 Lives", "{\\keepn\\fs22\\f0 9 Lives\\par}"},
        {"a space", " Spaced", "{\\keepn\\fs22\\f0  Spaced\\par}"},
        {"a sign", "@Home", "{\\keepn\\fs22\\f0 @Home\\par}"},
        {"the first capital", "Alpha", "{\\keepn\\fs22\\f0Alpha\\par}"},
        {"the last capital", "Zulu", "{\\keepn\\fs22\\f0Zulu\\par}"},
        {"the sign after the capitals", "[Square]", "{\\keepn\\fs22\\f0 [Square]\\par}"},
        {"the sign before the small letters", "`Tick", "{\\keepn\\fs22\\f0 `Tick\\par}"},
        {"the first small letter", "alpha", "{\\keepn\\fs22\\f0alpha\\par}"},
        {"the last small letter", "zulu", "{\\keepn\\fs22\\f0zulu\\par}"},
        {"a brace", "{Brace}", "{\\keepn\\fs22\\f0\\{Brace\\}\\par}"},
        {"a letter, then a digit", "A1", "{\\keepn\\fs22\\f0A1\\par}"},
    };
    std::vector<FontEntry> entries;
    for (const auto& c : cases) {
        entries.push_back(Entry(c.Name, 0x20, 0));
    }
    entries.push_back(Entry("3D\x83\x53", 0x20, 128));
    entries.push_back(Entry("@\x83\x53", 0x20, 128));
    const int32_t japanese = static_cast<int32_t>(entries.size() - 2);
    const std::string doc = Document(job, entries, -1, japanese);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_NE(doc.find(c.Line), std::string::npos);
    }
    const std::string font = std::to_string(japanese);
    const std::string start = "{\\keepn\\fs22\\f" + font + "\\dbch\\af" + font;
    EXPECT_NE(doc.find(start + " 3D\\uc2\\u12468\\'83\\'53\\par}"), std::string::npos);
    EXPECT_NE(doc.find(start + " @\\uc2\\u12468\\'83\\'53\\par}"), std::string::npos);
    EXPECT_NE(doc.find("{\\f1\\fswiss\\fcharset0 1942 Report;}"), std::string::npos);
}

// A sample of up to 2048 bytes is rendered once for all faces, a longer one per face: both
// write the same bytes, from the state that the Japanese sample left (\uc2). The sample is in
// the ANSI code page: two bytes of two-byte fallbacks, and a last character of another.
TEST(CatalogDocument, AdditionalSampleOfAnyLength) {
    char path[260] = "tk.rtf";
    const bool western = AnsiCodePage() == WesternCodePage;
    // ア, then ｱ; under code page 1252 ××, then é (which code page 932 lacks).
    const std::string unit = western ? "\xD7\xD7" : "\x83\x41";
    const std::string unitWritten =
        western ? "\\u215\\'81\\'7E\\u215\\'81\\'7E" : "\\u12450\\'83\\'41";
    const std::string last = western ? "\xE9" : "\xB1";
    const std::string lastWritten = western ? "\\uc0\\u233" : "\\uc1\\u-143\\'B1";
    for (const size_t units : {1, 1024, 1025, 5000}) {
        std::string sample;
        std::string escaped;
        for (size_t i = 0; i < units; ++i) {
            sample += unit;
            escaped += unitWritten;
        }
        sample += last;
        escaped += lastWritten;
        const FontJob job = {1, 0, 11, 18, &sample[0], 64, path, 260};
        const std::string doc =
            Document(job, {Entry("J", 0x30, 128), Entry("K", 0x30, 128)}, -1, 0);
        const std::string tail = "\\u29081\\'EA\\'A4\\par " + escaped + "\\par\\pard\\par}\r\n";
        const size_t first = doc.find(tail);
        ASSERT_NE(first, std::string::npos) << units;
        EXPECT_NE(doc.find(tail, first + 1), std::string::npos) << units << ": both faces";
    }
}

TEST(CatalogDocument, SizesAreTwiceThePointSizeWithoutWrapping) {
    char sample[64] = "";
    char path[260] = "tk.rtf";
    const FontJob job = {0, 0, 4294967295u, 1000, sample, 64, path, 260};
    const std::string doc = Document(job, {Entry("Arial", 0x20, 0)}, -1, -1);
    EXPECT_NE(doc.find("{\\keepn\\fs8589934590\\f0Arial\\par}"), std::string::npos);
    EXPECT_NE(doc.find("{\\keep\\keepn\\fs2000\\f0 !"), std::string::npos);
}

TEST(CatalogDocument, OneEntryGivesOneTableLineAndTwoGroups) {
    char sample[64] = "";
    char path[260] = "tk.rtf";
    const FontJob job = {0, 0, 11, 18, sample, 64, path, 260};
    const std::string doc = Document(job, {Entry("Wingdings", 0x00, 2)}, -1, -1);
    EXPECT_EQ(
        doc, Lines({"{\\rtf1\\ansi", "{\\fonttbl", "{\\f0\\fnil\\fcharset2 Wingdings;}", "}", "",
                    "{\\keepn\\fs22\\f0Wingdings\\par}",
                    "{\\keep\\keepn\\fs36\\f0" + EscapedAscii + "\\par\\pard\\par}", "", "", "}"}));
}

// A sink that fails on the calls named in its script and takes every other block.
struct ScriptedSink {
    std::vector<bool> Fails; // by call, from the first; later calls succeed
    size_t Calls = 0;
    size_t Taken = 0;
};

bool TakeOrFail(void* context, const char*, size_t count) {
    ScriptedSink& sink = *static_cast<ScriptedSink*>(context);
    const bool fails = sink.Calls < sink.Fails.size() && sink.Fails[sink.Calls];
    ++sink.Calls;
    if (!fails) {
        sink.Taken += count;
    }
    return !fails;
}

TEST(CatalogStream, AFailedBlockIsReportedEvenWhenLaterOnesSucceed) {
    const struct {
        const char* What;
        std::vector<bool> Fails;
        bool Written;
    } cases[] = {
        {"every block taken", {}, true},
        {"the only failure is the first block", {true}, false},
        {"the only failure is a middle block", {false, true}, false},
        {"the only failure is the last, partial block", {false, false, false, true}, false},
    };
    // Three full buffers and a partial one: four sink calls.
    const std::string text(3 * sizeof CatalogStream::Buffer + 10, 'x');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ScriptedSink sink;
        sink.Fails = c.Fails;
        auto stream = std::make_unique<CatalogStream>();
        OpenStream(*stream, TakeOrFail, &sink);
        PutBytes(*stream, text.data(), text.size());
        EXPECT_EQ(CloseStream(*stream), c.Written);
        if (c.Written) {
            EXPECT_EQ(sink.Taken, text.size());
        }
    }
}

} // namespace
