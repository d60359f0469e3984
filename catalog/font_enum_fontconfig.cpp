// The font enumeration on Linux: fontconfig lists the installed faces, their sfnt tables are
// read (sfnt_face_fontconfig.cpp), and the answers are derived the way GDI derives them on a
// Japanese Windows: face name in code page 932, pitch and family from PANOSE and post,
// character sets from the OS/2 code page bits, a vertical "@" twin for double-byte faces.
//
// All faces are read once per call; every request is then answered from that table.

#include "catalog/dbcs.h"
#include "catalog/font_enum.h"
#include "catalog/sfnt_face_fontconfig.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <pthread.h>
#include <unistd.h>

namespace {

enum : uint32_t { DoubleByteCodePages = 0x1Fu << 17 }; // Japanese, Chinese, Korean, Johab

enum { FaceNameBytes = 31 }; // LF_FACESIZE less the terminator

// The character set that each code page bit of OS/2 ulCodePageRange1 stands for.
struct CodePageCharSet {
    uint8_t Bit;
    uint8_t CharSet;
};
const CodePageCharSet CodePageCharSets[] = {
    {0, 0},    {1, 238},  {2, 204},  {3, 161},  {4, 162},  {5, 177},  {6, 178}, {7, 186},  {8, 163},
    {16, 222}, {17, 128}, {18, 134}, {19, 129}, {20, 136}, {21, 130}, {29, 77}, {30, 255}, {31, 2},
};

// One answer that some request may give: a face name (horizontal or "@") with the
// properties of one face that carries it.
struct Candidate {
    char Name[FaceNameBytes + 1];
    uint8_t Vertical;
    uint8_t PitchAndFamily;
    uint8_t StyleRank;       // regular 0, bold 1, italic 2, bold italic 3
    uint16_t WeightDistance; // from the regular weight 400, for faces of the same style
    uint32_t FontType;
    uint32_t CodePages;
    uint32_t Order; // position of the face in the file order, the last tie-breaker
};

// A growable array of plain records; a failed growth is reported, never thrown.
template <typename T> struct Array {
    T* Items;
    size_t Count;
    size_t Capacity;
};

template <typename T> bool Append(Array<T>& array, const T& item) {
    if (array.Count == array.Capacity) {
        const size_t capacity = array.Capacity ? array.Capacity * 2 : 64;
        void* grown = std::realloc(array.Items, capacity * sizeof(T));
        if (!grown) {
            return false;
        }
        array.Items = static_cast<T*>(grown);
        array.Capacity = capacity;
    }
    array.Items[array.Count++] = item;
    return true;
}

template <typename T> void FreeArray(Array<T>& array) {
    std::free(array.Items);
    array = {nullptr, 0, 0};
}

// One face that fontconfig lists: its file and face index.
struct ListedFace {
    const char* File; // owned by the font set
    int Index;
};

bool ListedFaceBefore(const ListedFace& a, const ListedFace& b) {
    const int byFile = std::strcmp(a.File, b.File);
    return byFile != 0 ? byFile < 0 : a.Index < b.Index;
}

bool CandidateBefore(const Candidate& a, const Candidate& b) {
    if (a.Vertical != b.Vertical) {
        return a.Vertical < b.Vertical;
    }
    const int byName = std::strcmp(a.Name, b.Name); // code page 932 bytes, as unsigned
    if (byName != 0) {
        return byName < 0;
    }
    if (a.StyleRank != b.StyleRank) {
        return a.StyleRank < b.StyleRank;
    }
    if (a.WeightDistance != b.WeightDistance) {
        return a.WeightDistance < b.WeightDistance;
    }
    return a.Order < b.Order;
}

// The "@" name of a vertical twin: the "@" counts toward the 31 bytes, and the cut never
// splits a double-byte character.
void VerticalName(const char* name, char* out) {
    size_t length = 0;
    while (name[length] != '\0') {
        const size_t step =
            IsLeadByte(static_cast<unsigned char>(name[length])) && name[length + 1] != '\0' ? 2
                                                                                             : 1;
        if (1 + length + step > FaceNameBytes) {
            break;
        }
        length += step;
    }
    out[0] = '@';
    std::memcpy(out + 1, name, length);
    out[1 + length] = '\0';
}

bool SameAnswer(const Candidate& a, const Candidate& b) {
    return a.Vertical == b.Vertical && std::strcmp(a.Name, b.Name) == 0;
}

// Keeps one candidate per face name, the first by style, which decides the name's sets and
// family; then adds the "@" twins of the double-byte ones, after all horizontal names.
bool DecideAnswers(Array<Candidate>& candidates) {
    std::sort(candidates.Items, candidates.Items + candidates.Count, CandidateBefore);
    size_t kept = 0;
    for (size_t i = 0; i < candidates.Count; ++i) {
        if (kept == 0 || !SameAnswer(candidates.Items[kept - 1], candidates.Items[i])) {
            candidates.Items[kept++] = candidates.Items[i];
        }
    }
    candidates.Count = kept;
    for (size_t i = 0; i < kept; ++i) {
        if ((candidates.Items[i].CodePages & DoubleByteCodePages) != 0) {
            Candidate vertical = candidates.Items[i];
            vertical.Vertical = 1;
            VerticalName(candidates.Items[i].Name, vertical.Name);
            if (!Append(candidates, vertical)) {
                return false;
            }
        }
    }
    // Two long names that differ only past the cut share one "@" name: it answers once.
    std::sort(candidates.Items + kept, candidates.Items + candidates.Count, CandidateBefore);
    size_t end = kept;
    for (size_t i = kept; i < candidates.Count; ++i) {
        if (end == kept || !SameAnswer(candidates.Items[end - 1], candidates.Items[i])) {
            candidates.Items[end++] = candidates.Items[i];
        }
    }
    candidates.Count = end;
    return true;
}

// Only sfnt files can hold TrueType or OpenType outlines; fontconfig names the format.
bool MayBeSfnt(FcPattern* pattern) {
    FcChar8* format = nullptr;
    if (FcPatternGetString(pattern, FC_FONTFORMAT, 0, &format) != FcResultMatch) {
        return true; // unknown: the tables decide
    }
    const char* name = reinterpret_cast<const char*>(format);
    return std::strcmp(name, "TrueType") == 0 || std::strcmp(name, "CFF") == 0;
}

// The scalable faces that fontconfig knows, in the order of their paths. A file reached
// twice (through a link) is read twice and answers once, by its name.
bool ListFaces(FcFontSet* set, Array<ListedFace>& faces) {
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* pattern = set->fonts[i];
        FcChar8* file = nullptr;
        int index = 0;
        FcBool scalable = FcFalse;
        if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetInteger(pattern, FC_INDEX, 0, &index) != FcResultMatch ||
            FcPatternGetBool(pattern, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable ||
            !MayBeSfnt(pattern)) {
            continue;
        }
        if ((index >> 16) != 0) {
            continue; // a named instance of a variable font: the system reports the font once
        }
        if (!Append(faces, ListedFace{reinterpret_cast<const char*>(file), index})) {
            return false;
        }
    }
    std::sort(faces.Items, faces.Items + faces.Count, ListedFaceBefore);
    return true;
}

// The open folder and file of the faces being read: the faces come sorted by path, so each
// folder is opened once and a collection's file once for all its faces.
struct OpenFiles {
    char Folder[4096];
    int FolderFd;
    const char* File;
    int FileFd;
};

void CloseFiles(OpenFiles& open) {
    if (open.FileFd >= 0) {
        close(open.FileFd);
    }
    if (open.FolderFd >= 0) {
        close(open.FolderFd);
    }
    open.FileFd = open.FolderFd = -1;
    open.File = nullptr;
    open.Folder[0] = '\0';
}

int OpenFace(OpenFiles& open, const char* path) {
    if (open.File && std::strcmp(open.File, path) == 0) {
        return open.FileFd;
    }
    if (open.FileFd >= 0) {
        close(open.FileFd);
        open.FileFd = -1;
    }
    open.File = path;
    const char* slash = std::strrchr(path, '/');
    const size_t folderLength = slash ? static_cast<size_t>(slash - path) + 1 : 0;
    if (folderLength == 0 || folderLength >= sizeof open.Folder) {
        open.FileFd = ::open(path, O_RDONLY | O_CLOEXEC);
        return open.FileFd;
    }
    if (std::strncmp(open.Folder, path, folderLength) != 0 || open.Folder[folderLength] != '\0') {
        if (open.FolderFd >= 0) {
            close(open.FolderFd);
        }
        std::memcpy(open.Folder, path, folderLength);
        open.Folder[folderLength] = '\0';
        open.FolderFd = ::open(open.Folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    open.FileFd = open.FolderFd >= 0 ? openat(open.FolderFd, slash + 1, O_RDONLY | O_CLOEXEC)
                                     : ::open(path, O_RDONLY | O_CLOEXEC);
    return open.FileFd;
}

// One share of the listed faces, read by one thread into candidates of its own.
struct ReadShare {
    const ListedFace* Faces;
    size_t Begin;
    size_t End;
    Array<Candidate> Candidates;
    bool Ok;
};

void ReadFaces(ReadShare& share) {
    iconv_t cd = iconv_open("CP932", "UTF-16BE");
    auto* scratch = static_cast<SfntScratch*>(std::malloc(sizeof(SfntScratch)));
    share.Ok = cd != reinterpret_cast<iconv_t>(-1) && scratch;
    OpenFiles open = {{}, -1, nullptr, -1};
    for (size_t i = share.Begin; share.Ok && i < share.End; ++i) {
        const int fd = OpenFace(open, share.Faces[i].File);
        SfntFace face;
        if (fd < 0 || !ReadSfntFace(fd, share.Faces[i].Index, cd, *scratch, face)) {
            continue; // unreadable, damaged, or not a face that the system reports
        }
        Candidate candidate = {};
        std::memcpy(candidate.Name, face.Name, sizeof candidate.Name);
        candidate.PitchAndFamily = face.PitchAndFamily;
        candidate.StyleRank = face.StyleRank;
        candidate.WeightDistance = face.WeightDistance;
        candidate.FontType = face.FontType;
        candidate.CodePages = face.CodePages;
        candidate.Order = static_cast<uint32_t>(i);
        share.Ok = Append(share.Candidates, candidate);
    }
    CloseFiles(open);
    std::free(scratch);
    if (cd != reinterpret_cast<iconv_t>(-1)) {
        iconv_close(cd);
    }
}

void* ReadFacesThread(void* share) {
    ReadFaces(*static_cast<ReadShare*>(share));
    return nullptr;
}

// Reading is small reads of many files, so a few threads share it; the result does not
// depend on how the faces were shared (each candidate keeps its place in the file order).
enum { MaxReaders = 8, FacesPerReader = 256 };

// Reads every listed face once into the decided answers. Returns false when memory runs out.
bool ReadCandidates(FcFontSet* set, Array<Candidate>& candidates) {
    Array<ListedFace> faces = {nullptr, 0, 0};
    bool ok = ListFaces(set, faces);
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    size_t readers = faces.Count / FacesPerReader + 1;
    readers = std::min<size_t>(readers, cores > 0 ? static_cast<size_t>(cores) : 1);
    readers = std::min<size_t>(readers, MaxReaders);
    ReadShare shares[MaxReaders] = {};
    pthread_t threads[MaxReaders];
    bool started[MaxReaders] = {};
    for (size_t r = 0; ok && r < readers; ++r) {
        shares[r] = {faces.Items,
                     faces.Count * r / readers,
                     faces.Count * (r + 1) / readers,
                     {nullptr, 0, 0},
                     false};
        // The first share is read here; a thread that cannot start is read here as well.
        started[r] =
            r > 0 && pthread_create(&threads[r], nullptr, ReadFacesThread, &shares[r]) == 0;
    }
    if (ok && readers > 0) {
        ReadFaces(shares[0]);
    }
    for (size_t r = 0; ok && r < readers; ++r) {
        if (started[r]) {
            pthread_join(threads[r], nullptr);
        } else if (r > 0) {
            ReadFaces(shares[r]);
        }
    }
    for (size_t r = 0; r < readers; ++r) {
        for (size_t i = 0; ok && i < shares[r].Candidates.Count; ++i) {
            ok = Append(candidates, shares[r].Candidates.Items[i]);
        }
        ok = ok && shares[r].Ok;
        FreeArray(shares[r].Candidates);
    }
    FreeArray(faces);
    return ok && DecideAnswers(candidates);
}

uint32_t CodePageOf(uint8_t charSet) {
    for (const CodePageCharSet& entry : CodePageCharSets) {
        if (entry.CharSet == charSet) {
            return 1u << entry.Bit;
        }
    }
    return 0;
}

// One request: every decided name whose face supports the set, in the table's order.
void AnswerRequest(const Array<Candidate>& answers, uint8_t charSet, FontAnswerSink sink,
                   void* context) {
    const uint32_t codePage = CodePageOf(charSet);
    for (size_t i = 0; codePage != 0 && i < answers.Count; ++i) {
        const Candidate& c = answers.Items[i];
        if ((c.CodePages & codePage) == 0) {
            continue;
        }
        const FontAnswer answer = {c.Name, c.PitchAndFamily, charSet, c.FontType};
        if (sink(answer, context) == 0) {
            return;
        }
    }
}

} // namespace

void EnumerateFonts(const uint8_t* charSets, int count, FontAnswerSink sink, void* context) {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) {
        return;
    }
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_SCALABLE, FC_FONTFORMAT, nullptr);
    FcFontSet* set = pattern && objects ? FcFontList(config, pattern, objects) : nullptr;

    Array<Candidate> candidates = {nullptr, 0, 0};
    // Without memory for the whole table nothing is answered: a partial table would pass
    // for all installed faces.
    if (set && ReadCandidates(set, candidates)) {
        for (int i = 0; i < count; ++i) {
            AnswerRequest(candidates, charSets[i], sink, context);
        }
    }

    FreeArray(candidates);
    if (set) {
        FcFontSetDestroy(set);
    }
    if (objects) {
        FcObjectSetDestroy(objects);
    }
    if (pattern) {
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
}
