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
    std::string AsText; // WriteText
    std::string AsDbcs; // WriteDbcsText
};

TEST(TextEscaping, SingleAndDoubleByteCharacters) {
    const EscapeCase cases[] = {
        {"plain ASCII", "Arial 12", "Arial 12", "Arial 12"},
        {"empty", "", "", ""},
        {"backslash and braces", "a\\b{c}", "a\\\\b\\{c\\}", "a\\\\b\\{c\\}"},
        {"trail byte 0x5C (so)", "\x83\x5C", "\x83\x5C", "\\'83\\'5C"},
        {"trail byte 0x7B", "\x81\x7B", "\x81\x7B", "\\'81\\'7B"},
        {"trail byte 0x7D", "\x81\x7D", "\x81\x7D", "\\'81\\'7D"},
        {"trail byte 0x7F taken as a pair",
         "\x81\x7F"
         "a",
         "\x81\x7F"
         "a",
         "\\'81\\'7Fa"},
        {"upper-case hex digits", "\x96\xBE", "\x96\xBE", "\\'96\\'BE"},
        {"lead byte range E0 to FC", "\xEA\xA4\xFC\x40", "\xEA\xA4\xFC\x40",
         "\\'EA\\'A4\\'FC\\'40"},
        {"half-width katakana stays single", "\xB1\xDE\xDF", "\xB1\xDE\xDF", "\xB1\xDE\xDF"},
        {"lead byte before the terminator", "a\x81", "a\x81", "a\\'81\\'00"},
        {"newline is CR LF", "a\nb", "a\r\nb", "a\r\nb"},
        {"0x0A as trail byte", "\x81\n", "\x81\r\n", "\\'81\\'0A"},
        {"mixed", "\x82\x6C\x82\x72 {x}", "\x82\x6C\x82\x72 \\{x\\}",
         "\\'82\\'6C\\'82\\'72 \\{x\\}"},
    };
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(Escaped(WriteText, c.Input), c.AsText) << c.What;
        EXPECT_EQ(Escaped(WriteDbcsText, c.Input), c.AsDbcs) << c.What;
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

TEST(CatalogDocument, TwoLatinFaces) {
    char sample[64] = "";
    char path[260] = "tk.rtf";
    const FontJob job = {0, 0, 11, 18, sample, 64, path, 260};
    const std::string expected = Lines({
        "{\\rtf1\\ansi",
        "{\\fonttbl",
        "{\\f0\\froman\\fcharset0 Century;}",
        "{\\f1\\fswiss\\fcharset0 Arial;}",
        "}",
        "",
        "{\\fs22\\f0Century\\par}",
        "{\\fs36\\f0" + EscapedAscii + "\\par\\par}",
        "{\\fs22\\f0Arial\\par}",
        "{\\fs36\\f1" + EscapedAscii + "\\par\\par}",
        "",
        "",
        "}",
    });
    EXPECT_EQ(Document(job, {Entry("Century", 0x10, 0), Entry("Arial", 0x20, 0)}, 0, -1), expected);
}

TEST(CatalogDocument, JapaneseFaceWithAdditionalSample) {
    char sample[64] = "ABC";
    char path[260] = "tk.rtf";
    const FontJob job = {1, 0, 11, 18, sample, 64, path, 260};
    const std::string mincho = "\x82\x6C\x82\x72 \x96\xBE\x92\xA9"; // ＭＳ 明朝
    const std::string doc = Document(
        job, {Entry("Century", 0x10, 0), Entry("Arial", 0x20, 0), Entry(mincho, 0x10, 128)}, 0, 2);
    // The font table names the face in raw bytes; its name line uses escapes.
    EXPECT_NE(doc.find("{\\f2\\froman\\fcharset128 " + mincho + ";}\r\n"), std::string::npos);
    const std::string groups = Lines({
        "{\\fs22\\f2\\'82\\'6C\\'82\\'72 \\'96\\'BE\\'92\\'A9\\par}",
        "{\\fs36\\f2" + EscapedAscii + "\\par" + EscapedJapanese() + "\\par ABC\\par\\par}",
    });
    EXPECT_NE(doc.find("\r\n" + groups + "\r\n\r\n}\r\n"), std::string::npos) << doc;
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
    EXPECT_NE(doc.find("{\\fs0\\f0Arial\\par}\r\n"), std::string::npos);
    EXPECT_NE(doc.find("{\\fs0\\f1\\'82\\'6C\\'82\\'72 \\'83\\'53"), std::string::npos);
    EXPECT_NE(doc.find("\\par a\\{b\\}\\par\\par}\r\n"), std::string::npos);
    EXPECT_NE(doc.find("{\\f2\\fnil\\fcharset2 Sym\\{b\\}ol\\\\;}"), std::string::npos);
    EXPECT_NE(doc.find("{\\fs0\\f0Sym\\{b\\}ol\\\\\\par}"), std::string::npos);
    EXPECT_NE(doc.find("{\\fs1998\\f2 !"), std::string::npos);
    EXPECT_EQ(doc.find("\\'81\\'40"), doc.rfind("\\'81\\'40")) << "one Japanese sample only";

    // Any other Dbcs: no face is Japanese, even of set 128.
    job.Dbcs = 2;
    doc = Document(job, entries, -1, 1);
    EXPECT_NE(doc.find("{\\fs0\\f0" + gothic + "\\par}"), std::string::npos);
    EXPECT_EQ(doc.find("\\'81\\'40"), std::string::npos);
    EXPECT_EQ(doc.find("a\\{b\\}"), std::string::npos);

    // An empty additional sample adds nothing after the Japanese sample.
    job.Dbcs = 1;
    sample[0] = '\0';
    doc = Document(job, entries, -1, 1);
    EXPECT_NE(doc.find("\\'EA\\'A4\\par\\par}"), std::string::npos);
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
        const std::string tail = "\\par " + escaped + "\\par\\par}\r\n";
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
    EXPECT_NE(doc.find("{\\fs8589934590\\f0Arial\\par}"), std::string::npos);
    EXPECT_NE(doc.find("{\\fs2000\\f0 !"), std::string::npos);
}

TEST(CatalogDocument, OneEntryGivesOneTableLineAndTwoGroups) {
    char sample[64] = "";
    char path[260] = "tk.rtf";
    const FontJob job = {0, 0, 11, 18, sample, 64, path, 260};
    const std::string doc = Document(job, {Entry("Wingdings", 0x00, 2)}, -1, -1);
    EXPECT_EQ(doc, Lines({"{\\rtf1\\ansi", "{\\fonttbl", "{\\f0\\fnil\\fcharset2 Wingdings;}", "}",
                          "", "{\\fs22\\f0Wingdings\\par}",
                          "{\\fs36\\f0" + EscapedAscii + "\\par\\par}", "", "", "}"}));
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
