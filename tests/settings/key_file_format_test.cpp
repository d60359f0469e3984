// The text of the file store's files, without a file: which line a value is read from, how a
// string is quoted and decoded, and what a change keeps. Built and run on every platform.
#include "settings/key_file_format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Stands in for the UTF-8 to code page 932 conversion: ASCII only, so that a test sees
// which bytes went through it.
bool AsciiOnly(const char* utf8, char* out, size_t capacity) {
    const size_t length = std::strlen(utf8);
    for (size_t i = 0; i < length; ++i) {
        // Plain char may be signed. Without the cast, byte 0x95 could compare as a negative number
        // and pass for ASCII.
        if (static_cast<unsigned char>(utf8[i]) >= 0x80) {
            return false;
        }
    }
    // The terminator needs a place too: 299 characters fit a capacity of 300, 300 do not.
    if (length + 1 > capacity) {
        return false;
    }
    std::memcpy(out, utf8, length + 1);
    return true;
}

// Takes over a buffer that a line writer or a change returned, copies exactly length bytes of it
// and frees it. Null becomes "(none)", the text the change table uses for a refused call, and
// std::free accepts null.
std::string Taken(char* bytes, size_t length) {
    std::string text = bytes != nullptr ? std::string(bytes, length) : "(none)";
    std::free(bytes);
    return text;
}

TEST(KeyFileFormat, AValueIsReadFromItsFirstReadableLine) {
    const struct {
        const char* What;
        std::string Text;
        int Found; // -1: not found; 0: a number; 1: a string
        uint32_t Number;
        std::string Quoted;
    } cases[] = {
        {"a number", "Size = number 11\n", 0, 11, ""},
        {"a string", "Size = string \"a\\\"b\"\n", 1, 0, "a\\\"b"},
        {"any case, tabs, CR LF", "  sIZE\t=\tnumber\t7 \r\n", 0, 7, ""},
        {"after a comment and an unreadable line",
         "# Size = number 1\nSize = number x\n"
         "Size = number 2\nSize = number 3\n",
         0, 2, ""},
        {"a last line cut off", "Size = number 12", -1, 0, ""},
        {"past 32 bits", "Size = number 4294967296\n", -1, 0, ""},
        {"the largest number", "Size = number 4294967295\n", 0, 4294967295u, ""},
        {"an unknown escape", "Size = string \"a\\qb\"\n", -1, 0, ""},
        {"an escaped terminator", "Size = string \"\\x00\"\n", -1, 0, ""},
        {"text after the string", "Size = string \"a\" b\n", -1, 0, ""},
        {"another name only", "Sizes = number 1\n", -1, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        KeyFileValue value{};
        const bool found = FindKeyFileValue(c.Text.data(), c.Text.size(), "Size", value);
        // One comparison covers three outcomes: -1 when no line was found, otherwise 0 or 1 from
        // IsString. A number mistaken for a string fails here, before its contents are looked at.
        EXPECT_EQ(found ? value.IsString : -1, c.Found);
        if (found && !value.IsString) {
            EXPECT_EQ(value.Number, c.Number);
        }
        if (found && value.IsString) {
            // Quoted is the text between the quotes with its escapes still in it: for "a\"b" that
            // is four characters, the backslash included.
            EXPECT_EQ(std::string(value.Quoted, value.QuotedLength), c.Quoted);
        }
    }
}

TEST(KeyFileFormat, StringsAreQuotedAndDecodedBackByteForByte) {
    std::string everyByte;
    // Starts at 1 because the value is handed over through c_str(), where a zero byte would end it
    // early. The string gets 255 bytes.
    for (int c = 1; c < 256; ++c) {
        everyByte += static_cast<char>(c);
    }
    const struct {
        const char* What;
        std::string Value;
        bool KeepUtf8;
        std::string Line; // empty: only the round trip is checked
        // False only for the value whose non-ASCII bytes stand in the line unescaped. In "every
        // byte" the high bytes come in rising order, so no lead byte is followed by a continuation
        // byte. None of them is valid UTF-8, all are escaped, and the line decodes in spite of
        // KeepUtf8.
        bool TextDecodes; // through the ASCII-only conversion
    } cases[] = {
        {"ASCII with a quote and a backslash", "a\"b\\c", false, "V = string \"a\\\"b\\\\c\"\n",
         true},
        {"a control character", "a\x01", false, "V = string \"a\\x01\"\n", true},
        {"code page 932 bytes, escaped", "\x95\x5c", false, "V = string \"\\x95\\\\\"\n", true},
        {"UTF-8 kept as it is", "Bü😀", true, "V = string \"Bü😀\"\n", false},
        {"broken UTF-8 escaped", "caf\xe9\xf0\x9f\x98", true,
         "V = string \"caf\\xE9\\xF0\\x9F\\x98\"\n", true},
        {"the empty string", "", true, "V = string \"\"\n", true},
        {"every byte", everyByte, true, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        size_t length = 0;
        char* line = KeyFileStringLine("V", c.Value.c_str(), c.KeepUtf8, &length);
        ASSERT_NE(line, nullptr);
        const std::string text(line, length);
        std::free(line);
        if (!c.Line.empty()) {
            EXPECT_EQ(text, c.Line);
        }
        KeyFileValue value{};
        // Written as "V" and looked up as "v": the name is matched without regard to case.
        ASSERT_TRUE(FindKeyFileValue(text.data(), text.size(), "v", value));
        char out[300];
        uint32_t size = 0;
        ASSERT_TRUE(DecodeKeyFilePath(value, out, sizeof out, &size));
        // The reported size counts the terminator: 3 for the two bytes of "a\x01", 1 for the empty
        // string.
        EXPECT_EQ(std::string(out, size), c.Value + '\0');
        // Exactly the room for the bytes and their terminator, and one less.
        EXPECT_TRUE(
            DecodeKeyFilePath(value, out, static_cast<uint32_t>(c.Value.size() + 1), &size));
        EXPECT_FALSE(DecodeKeyFilePath(value, out, static_cast<uint32_t>(c.Value.size()), &size));
        // Escaped bytes do not go through the conversion. The line with \x95 therefore decodes,
        // although AsciiOnly would refuse that byte, while the raw UTF-8 line fails.
        EXPECT_EQ(DecodeKeyFileText(value, AsciiOnly, out, sizeof out, &size), c.TextDecodes);
        if (c.TextDecodes) {
            EXPECT_EQ(std::string(out, size), c.Value + '\0');
        }
    }
    size_t length = 0;
    EXPECT_EQ(KeyFileStringLine("not a name", "x", true, &length), nullptr);
    EXPECT_EQ(KeyFileNumberLine("", 1, &length), nullptr);
    // A statement of its own, since the order in which arguments are evaluated is not fixed:
    // nested in the call to Taken, length could be read before it is set.
    char* number = KeyFileNumberLine("N", 4294967295u, &length);
    EXPECT_EQ(Taken(number, length), "N = number 4294967295\n");
}

TEST(KeyFileFormat, AChangeReplacesTheValueAndKeepsEveryOtherLine) {
    // The name stands here twice, in two spellings and with two types, so a change has to drop the
    // second line as well. The last line has neither a closing quote nor a line end.
    const std::string text = "# a note\n"
                             "Size = string \"x\"\n"
                             "Other = number 5\n"
                             "\x01\xff noise \\ here\n"
                             "size = number 3\n"
                             "Cut = string \"no end";
    // A line that cannot be read is turned into a comment, not dropped. The control byte, 0xFF and
    // the backslash are written as escapes.
    const std::string kept = "# unreadable line, kept as found: \\x01\\xFF noise \\x5C here\n";
    const std::string cut = "# unreadable line, kept as found: Cut = string \"no end\n";
    const std::string line = "Size = number 14\n";
    const struct {
        const char* What;
        std::string Text;
        const char* Name;
        const std::string* Line; // null: removed
        // Compared with the size of the whole result. "Other = number 5" and the new line take 17
        // bytes each with their line ends, so a limit of 34 lets the change through and 20 refuses
        // it.
        size_t Largest;
        std::string Changed; // "(none)": refused
    } cases[] = {
        {"replaced where it first stands, its other lines gone", text, "SIZE", &line, 1000,
         "# a note\n" + line + "Other = number 5\n" + kept + cut},
        {"removed", text, "size", nullptr, 1000, "# a note\nOther = number 5\n" + kept + cut},
        {"added at the end", "Other = number 5\n", "Size", &line, 1000,
         "Other = number 5\n" + line},
        {"nothing to remove", "Other = number 5\n", "Size", nullptr, 1000, "(none)"},
        {"grown past the largest file", "Other = number 5\n", "Size", &line, 20, "(none)"},
        {"exactly the largest file", "Other = number 5\n", "Size", &line, 34,
         "Other = number 5\n" + line},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        char* changed = nullptr;
        size_t size = 0;
        // A null line with size 0 asks for removal. Removing a name that is not there returns
        // false, just like a result that is too large.
        const bool done = ChangeKeyFileValue(
            c.Text.data(), c.Text.size(), c.Name, c.Line ? c.Line->data() : nullptr,
            c.Line ? c.Line->size() : 0, c.Largest, &changed, &size);
        EXPECT_EQ(done, c.Changed != "(none)");
        // After a refusal Taken gets null and answers "(none)", whatever the call left in changed.
        EXPECT_EQ(Taken(done ? changed : nullptr, size), c.Changed);
    }
}

} // namespace
