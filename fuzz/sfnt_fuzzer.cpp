// The sfnt reader and the answers decided from it: the input is a font file (an sfnt or a
// collection). Each of its first faces is read twice, once from a source that hands out
// each read in memory of exactly its size and once from one that copies into the reader's
// buffers, as a file does; both readings agree, no read goes past the bytes it asked for or
// the buffer it is copied into, and a face that is read has a name the system could report. The
// faces then answer every character set: each answer once, in order, its name at most 31 bytes.

#include "fuzz/fuzz_check.h"

#include "catalog/dbcs.h"
#include "catalog/font_answers.h"
#include "catalog/sfnt_rules.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

enum { FacesTried = 4 }; // a collection's first faces; further ones read no differently

struct FileBytes {
    const uint8_t* Data;
    size_t Size;
    const SfntScratch* Scratch;                           // the reader's buffers
    std::vector<std::unique_ptr<unsigned char[]>> Handed; // what ReadExact handed out for a face
};

// Whether a read of length bytes into buffer stays within the scratch member it starts in.
bool FitsScratch(const SfntScratch& scratch, const unsigned char* buffer, uint64_t length) {
    const struct {
        const unsigned char* Start;
        size_t Size;
    } members[] = {{scratch.Table, sizeof scratch.Table},
                   {scratch.Directory, sizeof scratch.Directory},
                   {scratch.Text, sizeof scratch.Text}};
    for (const auto& member : members) {
        if (buffer >= member.Start && buffer < member.Start + member.Size) {
            return length <= static_cast<uint64_t>(member.Start + member.Size - buffer);
        }
    }
    return true; // a buffer of the reader's own: on the stack, where ASan watches it
}

bool InFile(const FileBytes& file, uint64_t offset, uint64_t length) {
    return offset <= file.Size && length <= file.Size - offset;
}

// Each read in memory of its own, of exactly the bytes asked for: a use past them meets ASan.
const unsigned char* ReadExact(void* context, uint64_t offset, uint64_t length, unsigned char*) {
    FileBytes& file = *static_cast<FileBytes*>(context);
    if (!InFile(file, offset, length)) {
        return nullptr;
    }
    // Never null, also for no bytes at all: ASan gives such a block no byte to use.
    file.Handed.emplace_back(new unsigned char[length]);
    std::memcpy(file.Handed.back().get(), file.Data + offset, length);
    return file.Handed.back().get();
}

// Each read copied into the reader's buffer, as from a file.
const unsigned char* ReadCopy(void* context, uint64_t offset, uint64_t length,
                              unsigned char* buffer) {
    const FileBytes& file = *static_cast<const FileBytes*>(context);
    FUZZ_CHECK(FitsScratch(*file.Scratch, buffer, length));
    if (!InFile(file, offset, length)) {
        return nullptr;
    }
    if (length > 0) {
        std::memcpy(buffer, file.Data + offset, length);
    }
    return buffer;
}

bool SameFace(const SfntFace& a, const SfntFace& b) {
    return std::strcmp(a.Name, b.Name) == 0 && a.PitchAndFamily == b.PitchAndFamily &&
           a.StyleRank == b.StyleRank && a.WeightDistance == b.WeightDistance &&
           a.FontType == b.FontType && a.CodePages == b.CodePages &&
           a.LatinLetters == b.LatinLetters;
}

// 1 to 31 bytes of whole code page 932 characters.
void CheckName(const char* name) {
    const void* end = std::memchr(name, '\0', FaceNameBytes + 1);
    FUZZ_CHECK(end != nullptr);
    const size_t length = static_cast<size_t>(static_cast<const char*>(end) - name);
    FUZZ_CHECK(length >= 1 && length <= FaceNameBytes);
    for (size_t i = 0; i < length; ++i) {
        if (IsLeadByte(static_cast<unsigned char>(name[i]))) {
            FUZZ_CHECK(i + 1 < length); // a lead byte has its trail byte
            ++i;
        }
    }
}

void CheckFace(const SfntFace& face) {
    CheckName(face.Name);
    FUZZ_CHECK(face.FontType == TrueTypeFontType || face.FontType == DeviceFontType);
    FUZZ_CHECK(face.StyleRank <= 3);
    const uint8_t pitch = face.PitchAndFamily & 0x0F;
    const uint8_t family = face.PitchAndFamily & 0xF0;
    FUZZ_CHECK(pitch == FixedPitch || pitch == VariablePitch);
    FUZZ_CHECK(family <= DecorativeFamily);
    // The letters are read for the roman faces with the Latin 1 code page alone.
    FUZZ_CHECK(face.LatinLetters == 0 ||
               (face.LatinLetters == 1 && family == RomanFamily && (face.CodePages & 1) != 0));
}

// Where each answer of one request stands in the table.
struct Answers {
    const FontAnswerTable* Table;
    uint8_t CharSet;
    size_t Next; // the answers so far stood before this place
};

int CheckAnswer(const FontAnswer& answer, void* context) {
    Answers& answers = *static_cast<Answers*>(context);
    const FontAnswerTable& table = *answers.Table;
    FUZZ_CHECK(answer.CharSet == answers.CharSet);
    size_t place = answers.Next;
    while (place < table.Count && answer.FaceName != table.Items[place].Face.Name) {
        ++place;
    }
    FUZZ_CHECK(place < table.Count); // one of the decided names, after the one before it
    answers.Next = place + 1;
    CheckName(answer.FaceName);
    return 1;
}

// The decided names: the horizontal ones, then their "@" twins, each group by name and
// each name once; a twin's name is "@" and the start of its face's name.
void CheckAnswers(std::vector<FontCandidate>& faces) {
    FontAnswerTable table;
    FUZZ_CHECK(DecideFontAnswers(faces.data(), faces.size(), table));
    FUZZ_CHECK(table.Count <= 2 * faces.size());
    for (size_t i = 0; i < table.Count; ++i) {
        const FontCandidate& item = table.Items[i];
        CheckName(item.Face.Name);
        if (i > 0) {
            const FontCandidate& before = table.Items[i - 1];
            FUZZ_CHECK(before.Vertical <= item.Vertical);
            FUZZ_CHECK(before.Vertical != item.Vertical ||
                       std::strcmp(before.Face.Name, item.Face.Name) < 0);
        }
        if (item.Vertical == 1) {
            FUZZ_CHECK(item.Face.Name[0] == '@');
            bool twinOfOne = false;
            for (size_t j = 0; j < table.Count && !twinOfOne; ++j) {
                const char* name = table.Items[j].Face.Name;
                twinOfOne =
                    table.Items[j].Vertical == 0 &&
                    std::strncmp(name, item.Face.Name + 1, std::strlen(item.Face.Name) - 1) == 0;
            }
            FUZZ_CHECK(twinOfOne);
        }
    }
    for (int charSet = 0; charSet < 256; ++charSet) {
        Answers answers = {&table, static_cast<uint8_t>(charSet), 0};
        AnswerRequest(table, static_cast<uint8_t>(charSet), CheckAnswer, &answers);
    }
    ReleaseFontAnswers(table);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static NameTextConverter names;
    static bool opened = OpenNameTextConverter(names);
    FUZZ_CHECK(opened);
    static SfntScratch scratch;

    FileBytes file{data, size, &scratch, {}};
    const SfntSource exact = {ReadExact, &file, size};
    const SfntSource copying = {ReadCopy, &file, size};
    std::vector<FontCandidate> faces;
    for (int index = -1; index < FacesTried; ++index) {
        SfntFace fromExact;
        SfntFace fromCopies;
        const int readExact = ReadSfntFace(exact, index, names, scratch, fromExact);
        file.Handed.clear();
        std::memset(&scratch, 0xA5, sizeof scratch); // nothing of the first reading is reused
        const int readCopying = ReadSfntFace(copying, index, names, scratch, fromCopies);
        FUZZ_CHECK(readExact == 0 || readExact == 1);
        FUZZ_CHECK(readExact == readCopying);
        if (readExact == 1) {
            FUZZ_CHECK(index >= 0);
            CheckFace(fromExact);
            FUZZ_CHECK(SameFace(fromExact, fromCopies));
            faces.push_back({fromExact, static_cast<uint32_t>(faces.size()), 0});
        }
    }
    CheckAnswers(faces);
    return 0;
}
