// The whole run and writer against a model of the catalogue: the input is a job and the
// answers of a scripted font enumeration. The model states again, simply and on its own,
// which answers the list keeps and the bytes of the catalogue (header, font table, name and
// sample groups, trailer); RunCatalog must write exactly those bytes, twice in a row, or
// report an empty list without creating the file. The list's heap fails where the input
// says, and always moves a block it grows.

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_files.h"

#include "catalog/font_enum_scripted.h"
#include "catalog/list_heap_scripted.h"
#include "catalog/run_catalog.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The input, read from the front; past its end every read is 0.
struct Script {
    const uint8_t* At;
    const uint8_t* End;
    uint8_t Next() { return At < End ? *At++ : 0; }
    uint32_t Next32() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            value = value << 8 | Next();
        }
        return value;
    }
    std::string Text(size_t length) {
        std::string text;
        for (size_t i = 0; i < length && At < End; ++i) {
            text += static_cast<char>(Next());
        }
        return text;
    }
    bool Done() const { return At >= End; }
};

// ---- the model ----

struct Entry {
    std::string Name;
    uint8_t Family;
    uint8_t CharSet;
    bool LatinLetters; // as scripted, whatever the face
};

// Which answers the list keeps: TrueType only, with a name, the "@" faces of a Japanese job
// only when it keeps vertical faces; names as the entry holds them, at most 31 bytes.
std::vector<Entry> ListedEntries(const std::vector<ScriptedFace>& faces, int32_t dbcs,
                                 int32_t vertical) {
    std::vector<Entry> entries;
    std::vector<uint8_t> requests = {0, 2, 77};
    if (dbcs == 1) {
        requests.push_back(128);
    }
    for (uint8_t request : requests) {
        for (const ScriptedFace& face : faces) {
            const std::string name = std::string(face.Name.c_str()).substr(0, 31);
            if (face.CharSet != request || face.FontType != 4 || name.empty() ||
                (dbcs == 1 && name[0] == '@' && vertical == 0)) {
                continue;
            }
            entries.push_back({name, static_cast<uint8_t>(face.PitchAndFamily & 0xF0), request,
                               face.LatinLetters == 1});
        }
    }
    return entries;
}

bool IsLead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// The characters of a code page 932 string: a lead byte and the byte after it, unless that
// is the end.
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> characters;
    for (size_t i = 0; i < text.size();) {
        const size_t length =
            IsLead(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
        characters.push_back(text.substr(i, length));
        i += length;
    }
    return characters;
}

std::string Hex(unsigned char c) {
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\'%02X", c);
    return escape;
}

// A single byte as text: RTF's three special characters escaped, a newline as CR LF.
std::string TextByte(char c) {
    if (c == '\\' || c == '{' || c == '}') {
        return std::string("\\") + c;
    }
    return c == '\n' ? "\r\n" : std::string(1, c);
}

// Double-byte characters raw (a newline byte as CR LF), as escapes where the trail byte is
// a special character.
std::string AsText(const std::string& text) {
    std::string out;
    for (const std::string& c : Characters(text)) {
        if (c.size() == 2 && (c[1] == '\\' || c[1] == '{' || c[1] == '}')) {
            out += Hex(c[0]) + Hex(c[1]);
        } else if (c.size() == 2 || IsLead(static_cast<unsigned char>(c[0]))) {
            for (char b : c) {
                out += b == '\n' ? "\r\n" : std::string(1, b);
            }
        } else {
            out += TextByte(c[0]);
        }
    }
    return out;
}

// The Unicode value of one character by the C library's code page 932, 0 for none. Windows
// also gives the single byte 0x80 its own value, which the C library's table lacks.
unsigned UnicodeOf(const std::string& character) {
    if (character == "\x80") {
        return 0x80;
    }
    static iconv_t toUtf32 = iconv_open("UTF-32BE", "CP932");
    FUZZ_CHECK(toUtf32 != reinterpret_cast<iconv_t>(-1));
    char in[2];
    std::memcpy(in, character.data(), character.size());
    char* inAt = in;
    size_t inLeft = character.size();
    unsigned char out[8];
    char* outAt = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    const size_t done = iconv(toUtf32, &inAt, &inLeft, &outAt, &outLeft);
    iconv(toUtf32, nullptr, nullptr, nullptr, nullptr);
    if (done == static_cast<size_t>(-1) || inLeft != 0 || sizeof out - outLeft != 4) {
        return 0;
    }
    const unsigned code = static_cast<unsigned>(out[0]) << 24 | out[1] << 16 | out[2] << 8 | out[3];
    return code <= 0xFFFF ? code : 0;
}

// The code page 1252 byte of a Unicode value by the C library, or none.
std::string WesternByteOf(unsigned code) {
    static iconv_t toWestern = iconv_open("CP1252", "UTF-32BE");
    FUZZ_CHECK(toWestern != reinterpret_cast<iconv_t>(-1));
    char in[4] = {0, 0, static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    char* inAt = in;
    size_t inLeft = sizeof in;
    char out[4];
    char* outAt = out;
    size_t outLeft = sizeof out;
    const size_t done = iconv(toWestern, &inAt, &inLeft, &outAt, &outLeft);
    iconv(toWestern, nullptr, nullptr, nullptr, nullptr);
    return done == static_cast<size_t>(-1) || sizeof out - outLeft != 1 ? "" : std::string(out, 1);
}

// The code pages that readers take a face's bytes in, as the model knows them: 932 for a
// Shift-JIS face or one whose name the font table gives \cpg932, 1252 for another ANSI face;
// none for the others (symbol, or Macintosh Roman, which the portable build does not know).
enum Reader { NoReader, Cp932Reader, Cp1252Reader };

// One group's text: \uc's count so far, and whether it stands right after a number.
struct Group {
    size_t FallbackLength;
    bool AfterNumber;
};

// ASCII as text, any other character as \uN (N a signed 16-bit number) followed by its bytes
// in the reader's code page as escapes, \ucN where their number changes, and nothing (with
// \uc0) where that code page has none; a code without a Unicode value as its own escapes.
// Right after a number, a space delimits it before anything but a letter or an escape.
std::string AsUnicodeText(const std::string& text, Reader reader, Group& group) {
    std::string out;
    for (const std::string& c : Characters(text)) {
        const bool afterNumber = group.AfterNumber;
        group.AfterNumber = false;
        if (c.size() == 1 && static_cast<unsigned char>(c[0]) < 0x80) {
            const bool letter = (c[0] >= 'A' && c[0] <= 'Z') || (c[0] >= 'a' && c[0] <= 'z');
            const bool special = c[0] == '\\' || c[0] == '{' || c[0] == '}';
            out += (afterNumber && !letter && !special ? " " : "") + TextByte(c[0]);
            continue;
        }
        const unsigned code = UnicodeOf(c);
        if (code == 0) {
            for (char b : c) {
                out += Hex(b);
            }
            continue;
        }
        const std::string fallback = reader == Cp932Reader    ? c
                                     : reader == Cp1252Reader ? WesternByteOf(code)
                                                              : "";
        if (fallback.size() != group.FallbackLength) {
            group.FallbackLength = fallback.size();
            out += "\\uc" + std::to_string(fallback.size());
        }
        out += "\\u" + std::to_string(code > 0x7FFF ? static_cast<int>(code) - 0x10000
                                                    : static_cast<int>(code));
        for (char b : fallback) {
            out += Hex(b);
        }
        group.AfterNumber = fallback.empty();
    }
    return out;
}

std::string FamilyKeyword(uint8_t family) {
    const char* const keywords[] = {"\\fnil",    "\\froman",  "\\fswiss",
                                    "\\fmodern", "\\fscript", "\\fdecor"};
    return family >> 4 < 6 ? keywords[family >> 4] : "\\fnil";
}

bool HasHighByte(const std::string& text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return true;
        }
    }
    return false;
}

std::string CodesOf(unsigned first, unsigned last) {
    std::string text;
    for (unsigned code = first; code <= last; ++code) {
        text += static_cast<char>(code >> 8);
        text += static_cast<char>(code & 0xFF);
    }
    return text;
}

// The 95 printable ASCII characters.
std::string AsciiSample() {
    std::string sample;
    for (char c = 0x20; c <= 0x7E; ++c) {
        sample += c;
    }
    return sample;
}

// The Japanese sample's eleven runs, 520 bytes.
std::string JapaneseSample() {
    std::string sample = " \xB1\xB2\xB3\xB4\xB5";
    for (unsigned c = 0xB6; c <= 0xBA; ++c) {
        sample += std::string(1, static_cast<char>(c)) + "\xDE";
    }
    for (unsigned c = 0xCA; c <= 0xCE; ++c) {
        sample += std::string(1, static_cast<char>(c)) + "\xDF";
    }
    sample += CodesOf(0x8140, 0x815C) + CodesOf(0x815E, 0x815F) + CodesOf(0x8170, 0x818F) +
              CodesOf(0x8190, 0x81AC) + CodesOf(0x824F, 0x8258) + CodesOf(0x8281, 0x828D) +
              CodesOf(0x826D, 0x8279);
    // あいうえお がぎぐげご ぱぴぷぺぽ, then アイウエオ ガギグゲゴ パピプペポ.
    for (unsigned code :
         {0x82A0, 0x82A2, 0x82A4, 0x82A6, 0x82A8, 0x82AA, 0x82AC, 0x82AE, 0x82B0, 0x82B2,
          0x82CF, 0x82D2, 0x82D5, 0x82D8, 0x82DB, 0x8341, 0x8343, 0x8345, 0x8347, 0x8349,
          0x834B, 0x834D, 0x834F, 0x8351, 0x8353, 0x8370, 0x8373, 0x8376, 0x8379, 0x837C}) {
        sample += CodesOf(code, code);
    }
    sample += CodesOf(0x839F, 0x83AA) + CodesOf(0x83CB, 0x83D6) + CodesOf(0x8440, 0x844F) +
              CodesOf(0x8481, 0x8491) + CodesOf(0x889F, 0x88AE) + CodesOf(0xEA95, 0xEAA4);
    FUZZ_CHECK(sample.size() == 520);
    return sample;
}

bool HasDoubleByteChar(const std::string& text) {
    for (const std::string& c : Characters(text)) {
        if (c.size() == 2) {
            return true;
        }
    }
    return false;
}

Reader ReaderOf(const Entry& e) {
    if (e.CharSet == 128 || HasHighByte(e.Name)) {
        return Cp932Reader;
    }
    return e.CharSet == 0 ? Cp1252Reader : NoReader;
}

// The catalogue of the entries, as its reader sees the layout.
std::string ModelCatalogue(const std::vector<Entry>& entries, int32_t dbcs, uint32_t nameSize,
                           uint32_t sampleSize, const std::string& additional) {
    if (entries.empty()) {
        return ""; // nothing is written
    }
    // The names' face: the first roman face of set 0 with the Latin letters, else the first
    // roman face of set 0.
    int latin = -1;
    int firstRoman = -1;
    int japanese = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        const bool romanAnsi = entries[i].Family == 0x10 && entries[i].CharSet == 0;
        if (firstRoman < 0 && romanAnsi) {
            firstRoman = static_cast<int>(i);
        }
        if (latin < 0 && romanAnsi && entries[i].LatinLetters) {
            latin = static_cast<int>(i);
        } else if (japanese < 0 && entries[i].CharSet == 128) {
            japanese = static_cast<int>(i);
        }
    }
    latin = latin < 0 ? firstRoman : latin;
    const std::string latinFont = std::to_string(latin < 0 ? 0 : latin);
    const std::string japaneseFont = std::to_string(japanese < 0 ? 0 : japanese);
    const Reader latinReader = ReaderOf(entries[latin < 0 ? 0 : latin]);
    const Reader japaneseReader = ReaderOf(entries[japanese < 0 ? 0 : japanese]);

    std::string out = "{\\rtf1\\ansi\r\n{\\fonttbl\r\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        out += "{\\f" + std::to_string(i) + FamilyKeyword(e.Family) + "\\fcharset" +
               std::to_string(e.CharSet) +
               (e.CharSet != 128 && HasHighByte(e.Name) ? "\\cpg932" : "") + " " + AsText(e.Name) +
               ";}\r\n";
    }
    out += "}\r\n\r\n";

    // The samples of a Japanese face: the ASCII sample's and the Japanese sample's leading
    // spaces end the words before them, as the additional sample's own space does.
    Group sampleGroup = {1, false};
    const std::string japaneseSamples =
        AsText(AsciiSample()) + "\\par" +
        AsUnicodeText(JapaneseSample(), Cp932Reader, sampleGroup) +
        (additional.empty() ? "" : "\\par " + AsUnicodeText(additional, Cp932Reader, sampleGroup));

    const std::string nameStart = "{\\keepn\\fs" + std::to_string(2ull * nameSize);
    const std::string sampleStart = "{\\keep\\keepn\\fs" + std::to_string(2ull * sampleSize);
    const std::string sampleEnd = "\\par\\pard\\par}\r\n";
    for (size_t j = 0; j < entries.size(); ++j) {
        const Entry& e = entries[j];
        const bool isJapanese = dbcs == 1 && e.CharSet == 128;
        // A name that begins with a digit would lengthen the font number, one that begins with
        // a space or a sign would lose it as the delimiter: a space ends the number first.
        Group name = {1, true};
        if (isJapanese || (dbcs == 1 && japanese >= 0 && HasDoubleByteChar(e.Name))) {
            out += nameStart + "\\f" + japaneseFont + "\\dbch\\af" + japaneseFont +
                   AsUnicodeText(e.Name, japaneseReader, name);
        } else {
            out += nameStart + "\\f" + latinFont + AsUnicodeText(e.Name, latinReader, name);
        }
        out += "\\par}\r\n";
        const std::string font = std::to_string(j);
        if (isJapanese) {
            out += sampleStart + "\\f" + font + "\\dbch\\af" + font + japaneseSamples + sampleEnd;
        } else {
            out += sampleStart + "\\f" + font + AsText(AsciiSample()) + sampleEnd;
        }
    }
    out += "\r\n\r\n}\r\n";
    return out;
}

// ---- the run ----

std::string Folder;

// Where the written catalogue first differs from the model's, on stderr.
void ShowDifference(const std::string& written, const std::string& expected) {
    size_t at = 0;
    while (at < written.size() && at < expected.size() && written[at] == expected[at]) {
        ++at;
    }
    const size_t from = at > 40 ? at - 40 : 0;
    std::fprintf(stderr, "catalogue differs at byte %zu of %zu (the model's %zu):\n", at,
                 written.size(), expected.size());
    std::fprintf(stderr, "  written: %s\n  model:   %s\n", written.substr(from, 100).c_str(),
                 expected.substr(from, 100).c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (Folder.empty()) {
        Folder = MakePrivateFolder("catalog");
    }
    Script script{data, data + size};
    const uint8_t flags = script.Next();
    const int32_t dbcs = flags % 3;           // 2 is off, like 0
    const int32_t vertical = (flags / 3) % 3; // any non-zero value keeps the "@" faces
    const uint32_t nameSize = script.Next32();
    const uint32_t sampleSize = script.Next32();
    const uint8_t heapFailure = script.Next() % 32; // the n-th allocation fails; 0 none
    const size_t sampleLength = script.Next();
    const int sampleRepeat = 1 + script.Next() % 64; // long samples: rendered per face
    const std::string samplePart = script.Text(sampleLength);
    std::string additional;
    for (int i = 0; i < sampleRepeat; ++i) {
        additional += samplePart;
    }
    std::vector<ScriptedFace> faces;
    while (!script.Done()) {
        const uint8_t sets[] = {0, 2, 77, 128};
        const uint8_t set = script.Next();
        ScriptedFace face;
        face.CharSet = set % 5 < 4 ? sets[set % 5] : script.Next();
        face.PitchAndFamily = script.Next();
        const uint8_t type = script.Next();
        face.FontType = type < 0xC0 ? 4 : type & 7;
        face.LatinLetters = (type & 0x20) != 0 ? 0 : 1;
        face.Name = script.Text(script.Next() % 48);
        faces.push_back(face);
    }

    const std::vector<Entry> entries = ListedEntries(faces, dbcs, vertical);
    const bool heapFails = heapFailure != 0 && heapFailure <= entries.size();
    const std::string expected =
        ModelCatalogue(entries, dbcs, nameSize, sampleSize, additional.c_str());

    const std::string path = Folder + "/catalog.rtf";
    FontJob job = {};
    job.Dbcs = dbcs;
    job.Vertical = vertical;
    job.NameFontSize = nameSize;
    job.SampleFontSize = sampleSize;
    job.AdditionalSample = additional.data();
    job.SaveFile = const_cast<char*>(path.c_str());
    ScriptFonts(faces);
    for (int run = 0; run < 2; ++run) {
        unlink(path.c_str());
        FailListHeapAt(heapFailure);
        const RunResult result = RunCatalog(job);
        FailListHeapAt(0);
        FUZZ_CHECK(LiveListBlocks() == 0 && ListHeapMisuses() == 0);
        std::string written;
        const bool exists = ReadWholeFile(path, written);
        if (entries.empty() || heapFails) {
            FUZZ_CHECK(result == RunNoMemory);
            FUZZ_CHECK(!exists);
            continue;
        }
        FUZZ_CHECK(result == RunOk);
        FUZZ_CHECK(exists);
        if (written != expected) {
            ShowDifference(written, expected);
        }
        FUZZ_CHECK(written == expected);
    }
    return 0;
}
