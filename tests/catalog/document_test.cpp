// The bytes of the catalogue: escaping, samples, family keywords and whole documents.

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

std::string Escaped(void (*writer)(CatalogStream&, const char*), const std::string& text) {
    return Captured([&](CatalogStream& s) { writer(s, text.c_str()); });
}

struct EscapeCase {
    const char* What;
    std::string Input;
    std::string AsText;    // WriteText
    std::string AsDbcs;    // WriteDbcsText
    std::string AsUnicode; // WriteUnicodeText
};

TEST(TextEscaping, SingleAndDoubleByteCharacters) {
    const EscapeCase cases[] = {
        {"plain ASCII", "Arial 12", "Arial 12", "Arial 12", "Arial 12"},
        {"empty", "", "", "", ""},
        {"backslash and braces", "a\\b{c}", "a\\\\b\\{c\\}", "a\\\\b\\{c\\}", "a\\\\b\\{c\\}"},
        // Raw, a trail byte that is RTF syntax would end the text for many readers.
        {"trail byte 0x5C (so)", "\x83\x5C", "\\'83\\'5C", "\\'83\\'5C", "\\u12477?"},
        {"trail byte 0x7B (plus)", "\x81\x7B", "\\'81\\'7B", "\\'81\\'7B", "\\u-245?"},
        {"trail byte 0x7D (plus-minus)", "\x81\x7D", "\\'81\\'7D", "\\'81\\'7D", "\\u177?"},
        {"other trail bytes stay raw in text", "\x83\x5B\x83\x5D\x83\x7C",
         "\x83\x5B\x83\x5D\x83\x7C", "\\'83\\'5B\\'83\\'5D\\'83\\'7C",
         "\\u12476?\\u12478?\\u12509?"},
        {"trail byte 0x7F taken as a pair, no Unicode value",
         "\x81\x7F"
         "a",
         "\x81\x7F"
         "a",
         "\\'81\\'7Fa", "\\'81\\'7Fa"},
        {"upper-case hex digits; Unicode below 0x8000 positive", "\x96\xBE", "\x96\xBE",
         "\\'96\\'BE", "\\u26126?"},
        {"Unicode above 0x7FFF as a negative number", "\x95\x5C\x94\x5C", "\\'95\\'5C\\'94\\'5C",
         "\\'95\\'5C\\'94\\'5C", "\\u-30616?\\u-32515?"},
        {"lead byte range E0 to FC", "\xEA\xA4\xFC\x40", "\xEA\xA4\xFC\x40", "\\'EA\\'A4\\'FC\\'40",
         "\\u29081?\\u-25892?"},
        {"half-width katakana stays single", "\xB1\xDE\xDF", "\xB1\xDE\xDF", "\xB1\xDE\xDF",
         "\\u-143?\\u-98?\\u-97?"},
        {"lead byte before the terminator", "a\x81", "a\x81", "a\\'81\\'00", "a\\'81"},
        {"newline is CR LF", "a\nb", "a\r\nb", "a\r\nb", "a\r\nb"},
        {"0x0A as trail byte", "\x81\n", "\x81\r\n", "\\'81\\'0A", "\\'81\\'0A"},
        {"mixed", "\x82\x6C\x82\x72 {x}", "\x82\x6C\x82\x72 \\{x\\}",
         "\\'82\\'6C\\'82\\'72 \\{x\\}", "\\u-211?\\u-205? \\{x\\}"},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(Escaped(WriteText, c.Input), c.AsText);
        EXPECT_EQ(Escaped(WriteDbcsText, c.Input), c.AsDbcs);
        EXPECT_EQ(Escaped(WriteUnicodeText, c.Input), c.AsUnicode);
    }
}

TEST(TextEscaping, LongTextCrossesTheStreamBuffer) {
    std::string text;
    std::string expected;
    for (int i = 0; i < 40000; ++i) {
        text += "\x96\xBE{";
        expected += "\\'96\\'BE\\{";
    }
    EXPECT_EQ(Escaped(WriteDbcsText, text), expected);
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

// The Japanese sample as the runs give it in text, converted by the system.
std::string JapaneseSample() {
    return Cp932(" ｱｲｳｴｵｶﾞｷﾞｸﾞｹﾞｺﾞﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ") +
           Cp932("　、。，．・：；？！゛゜´｀¨＾￣＿ヽヾゝゞ〃仝々〆〇ー―／＼") +
           Cp932("｝〈〉《》「」『』【】＋－±×") + std::string("\x81\x7F") +
           Cp932("÷＝≠＜＞≦≧∞∴♂♀°′″℃￥") + Cp932("＄￠￡％＃＆＊＠§☆★○●◎◇◆□■△▲▽▼※〒→←↑↓〓") +
           Cp932("０１２３４５６７８９") +
           Cp932("ａｂｃｄｅｆｇｈｉｊｋｌｍＮＯＰＱＲＳＴＵＶＷＸＹＺ") +
           Cp932("あいうえおがぎぐげごぱぴぷぺぽ") + Cp932("アイウエオガギグゲゴパピプペポ") +
           Cp932("ΑΒΓΔΕΖΗΘΙΚΛΜνξοπρστυφχψω") + Cp932("АБВГДЕЁЖЗИЙКЛМНОпрстуфхцчшщъыьэюя") +
           Cp932("亜唖娃阿哀愛挨姶逢葵茜穐悪握渥旭齦齧齬齪齷齲齶龕龜龠堯槇遙瑤凜熙");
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

// The Japanese sample as written: run 1 raw, then every byte pair as two escapes.
std::string EscapedJapanese() {
    static const char hex[] = "0123456789ABCDEF";
    const std::string sample = JapaneseSample();
    std::string out = sample.substr(0, 26);
    for (size_t i = 26; i < sample.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(sample[i]);
        out += std::string("\\'") + hex[b >> 4] + hex[b & 15];
    }
    return out;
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

// One entry of each kind, in a Japanese job and (without the Shift-JIS entries) a Latin one.
// Code page 932 names outside set 128 carry \cpg932 in the table; a double-byte character
// whose trail byte is a backslash or a brace is written as escapes there, in every set.
// Their name lines are in the Japanese default face where there is one, else in Unicode.
TEST(CatalogDocument, EntriesOfEveryKind) {
    const std::string ipaGothic = "IPA\x83\x53\x83\x56\x83\x62\x83\x4E";        // IPAゴシック
    const std::string ipaMincho = "IPA\x96\xBE\x92\xA9";                        // IPA明朝
    const std::string soHyoTesuto = "\x83\x5C\x95\x5C\x83\x65\x83\x58\x83\x67"; // ソ表テスト
    const std::string maaku = "\x83\x7D\x81\x5B\x83\x4E";                       // マーク
    const std::string soHyoTesutoInTable = "\\'83\\'5C\\'95\\'5C\x83\x65\x83\x58\x83\x67";
    const std::string soHyoTesutoEscaped = "\\'83\\'5C\\'95\\'5C\\'83\\'65\\'83\\'58\\'83\\'67";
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
                  "{\\keepn\\fs22\\f4\\dbch\\af4IPA\\'83\\'53\\'83\\'56\\'83\\'62\\'83\\'4E\\par}",
                  sample + "\\f1" + sampleEnd,
                  "{\\keepn\\fs22\\f4\\dbch\\af4" + soHyoTesutoEscaped + "\\par}",
                  sample + "\\f2" + sampleEnd,
                  "{\\keepn\\fs22\\f4\\dbch\\af4\\'83\\'7D\\'81\\'5B\\'83\\'4E\\par}",
                  sample + "\\f3" + sampleEnd,
                  "{\\keepn\\fs22\\f4\\dbch\\af4IPA\\'96\\'BE\\'92\\'A9\\par}",
                  sample + "\\f4\\dbch\\af4" + EscapedAscii + "\\par" + EscapedJapanese() +
                      "\\par ABC\\par\\pard\\par}",
                  "{\\keepn\\fs22\\f4\\dbch\\af4" + soHyoTesutoEscaped + "\\par}",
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
                  "{\\keepn\\fs22\\f0IPA\\u12468?\\u12471?\\u12483?\\u12463?\\par}",
                  sample + "\\f1" + sampleEnd,
                  "{\\keepn\\fs22\\f0\\u12477?\\u-30616?\\u12486?\\u12473?\\u12488?\\par}",
                  sample + "\\f2" + sampleEnd,
                  "{\\keepn\\fs22\\f0\\u12510?\\u12540?\\u12463?\\par}",
                  sample + "\\f3" + sampleEnd,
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
    EXPECT_NE(doc.find("{\\keepn\\fs0\\f1\\dbch\\af1\\'82\\'6C\\'82\\'72 \\'83\\'53"),
              std::string::npos);
    EXPECT_NE(doc.find("\\par a\\{b\\}\\par\\pard\\par}\r\n"), std::string::npos);
    EXPECT_NE(doc.find("{\\f2\\fnil\\fcharset2 Sym\\{b\\}ol\\\\;}"), std::string::npos);
    EXPECT_NE(doc.find("{\\keepn\\fs0\\f0Sym\\{b\\}ol\\\\\\par}"), std::string::npos);
    EXPECT_NE(doc.find("{\\keep\\keepn\\fs1998\\f2 !"), std::string::npos);
    EXPECT_EQ(doc.find("\\'81\\'40"), doc.rfind("\\'81\\'40")) << "one Japanese sample only";

    // Any other Dbcs: no face is Japanese, even of set 128; its name is read as Unicode.
    job.Dbcs = 2;
    doc = Document(job, entries, -1, 1);
    EXPECT_NE(doc.find("{\\keepn\\fs0\\f0\\u-211?\\u-205? \\u12468?\\u12471?\\u12483?\\u12463?"
                       "\\par}"),
              std::string::npos);
    EXPECT_EQ(doc.find("\\dbch"), std::string::npos);
    EXPECT_EQ(doc.find("\\'81\\'40"), std::string::npos);
    EXPECT_EQ(doc.find("a\\{b\\}"), std::string::npos);

    // An empty additional sample adds nothing after the Japanese sample.
    job.Dbcs = 1;
    sample[0] = '\0';
    doc = Document(job, entries, -1, 1);
    EXPECT_NE(doc.find("\\'EA\\'A4\\par\\pard\\par}"), std::string::npos);
}

// A name line's text follows the font number directly; a leading digit or space gets a space
// before it, so that it neither becomes part of the number nor is taken as its delimiter.
TEST(CatalogDocument, NameThatBeginsWithADigitOrASpace) {
    char sample[64] = "";
    char path[260] = "tk.rtf";
    const FontJob job = {1, 0, 11, 18, sample, 64, path, 260};
    const std::string doc = Document(job,
                                     {Entry("1942 Report", 0x20, 0), Entry("3D\x83\x53", 0x20, 128),
                                      Entry("A1", 0x20, 0), Entry(" Spaced", 0x20, 0)},
                                     -1, 1);
    EXPECT_NE(doc.find("{\\keepn\\fs22\\f0 1942 Report\\par}"), std::string::npos);
    EXPECT_NE(doc.find("{\\keepn\\fs22\\f1\\dbch\\af1 3D\\'83\\'53\\par}"), std::string::npos);
    EXPECT_NE(doc.find("{\\keepn\\fs22\\f0A1\\par}"), std::string::npos);
    EXPECT_NE(doc.find("{\\keepn\\fs22\\f0  Spaced\\par}"), std::string::npos);
    EXPECT_NE(doc.find("{\\f0\\fswiss\\fcharset0 1942 Report;}"), std::string::npos);
}

TEST(CatalogDocument, AdditionalSampleOfAnyLength) {
    char path[260] = "tk.rtf";
    for (const size_t characters : {1, 2048, 2049, 5000}) {
        std::string sample;
        std::string escaped;
        for (size_t i = 0; i < characters; ++i) {
            sample += "\x83\x41"; // ア
            escaped += "\\'83\\'41";
        }
        const FontJob job = {1, 0, 11, 18, &sample[0], 64, path, 260};
        const std::string doc =
            Document(job, {Entry("J", 0x30, 128), Entry("K", 0x30, 128)}, -1, 0);
        const std::string tail = "\\par " + escaped + "\\par\\pard\\par}\r\n";
        const size_t first = doc.find(tail);
        ASSERT_NE(first, std::string::npos) << characters;
        EXPECT_NE(doc.find(tail, first + 1), std::string::npos) << characters << ": both faces";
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
