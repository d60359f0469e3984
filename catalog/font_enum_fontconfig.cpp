// The font enumeration on Linux: fontconfig lists the installed faces, and the bytes of
// their files are read for the portable rules of how a Japanese Windows reports them
// (sfnt_rules.h for each face, font_answers.h for the requests).
//
// All faces are read once per call; every request is then answered from that table.

#include "catalog/font_answers.h"
#include "catalog/font_enum.h"
#include "catalog/name_text.h"
#include "catalog/sfnt_rules.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

// The open folder and file of the faces being read, with the start of the file: the faces
// come sorted by path, so each folder is opened once and a collection's file once for all
// its faces.
struct OpenFiles {
    char Folder[4096];
    int FolderFd;
    const char* File;
    int FileFd;
    uint64_t FileSize;
    unsigned char Head[4096]; // the start of the file: the directory of most faces, and more
    uint64_t HeadLength;
    bool HeadRead;
};

void CloseFile(OpenFiles& open) {
    if (open.FileFd >= 0) {
        close(open.FileFd);
    }
    open.FileFd = -1;
    open.File = nullptr;
}

void CloseFiles(OpenFiles& open) {
    CloseFile(open);
    if (open.FolderFd >= 0) {
        close(open.FolderFd);
    }
    open.FolderFd = -1;
    open.Folder[0] = '\0';
}

// Opens without waiting (a file that has become a FIFO or a device would block in open) and
// keeps regular files only.
int OpenRegularFile(int folderFd, const char* path, uint64_t& size) {
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    const int fd = folderFd >= 0 ? openat(folderFd, path, flags) : ::open(path, flags);
    if (fd < 0) {
        return -1;
    }
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return -1;
    }
    size = static_cast<uint64_t>(status.st_size);
    return fd;
}

bool OpenFace(OpenFiles& open, const char* path) {
    if (open.File && std::strcmp(open.File, path) == 0) {
        return open.FileFd >= 0;
    }
    CloseFile(open);
    open.File = path;
    open.HeadRead = false;
    const char* slash = std::strrchr(path, '/');
    const size_t folderLength = slash ? static_cast<size_t>(slash - path) + 1 : 0;
    if (folderLength == 0 || folderLength >= sizeof open.Folder) {
        open.FileFd = OpenRegularFile(-1, path, open.FileSize);
        return open.FileFd >= 0;
    }
    if (std::strncmp(open.Folder, path, folderLength) != 0 || open.Folder[folderLength] != '\0') {
        if (open.FolderFd >= 0) {
            close(open.FolderFd);
        }
        std::memcpy(open.Folder, path, folderLength);
        open.Folder[folderLength] = '\0';
        open.FolderFd = ::open(open.Folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    open.FileFd = open.FolderFd >= 0 ? OpenRegularFile(open.FolderFd, slash + 1, open.FileSize)
                                     : OpenRegularFile(-1, path, open.FileSize);
    return open.FileFd >= 0;
}

bool ReadFully(int fd, unsigned char* out, uint64_t length, uint64_t offset) {
    uint64_t done = 0;
    while (done < length) {
        const ssize_t got = pread(fd, out + done, length - done, static_cast<off_t>(offset + done));
        if (got <= 0) {
            return false;
        }
        done += static_cast<uint64_t>(got);
    }
    return true;
}

// The file's bytes for the rules: from the head when it holds them, else read into buffer.
const unsigned char* ReadFileBytes(void* context, uint64_t offset, uint64_t length,
                                   unsigned char* buffer) {
    OpenFiles& open = *static_cast<OpenFiles*>(context);
    if (offset > open.FileSize || length > open.FileSize - offset) {
        return nullptr;
    }
    if (!open.HeadRead) {
        open.HeadRead = true;
        open.HeadLength = std::min<uint64_t>(open.FileSize, sizeof open.Head);
        if (!ReadFully(open.FileFd, open.Head, open.HeadLength, 0)) {
            open.HeadLength = 0;
        }
    }
    if (offset + length <= open.HeadLength) {
        return open.Head + offset;
    }
    return ReadFully(open.FileFd, buffer, length, offset) ? buffer : nullptr;
}

// What the readers share: the listed faces, one slot per face for what was read there, and
// the next batch of faces to be taken.
struct Reading {
    const ListedFace* Faces;
    size_t Count;
    FontCandidate* Read; // a face that was not read keeps an empty name
    std::atomic<size_t> Next;
    std::atomic<bool> Failed;
};

// Reading is small reads of many files: a few threads take batches of faces in turn. The
// result does not depend on who read what (each face keeps its place in the file order).
enum { MaxReaders = 32, FacesPerBatch = 64 };

void ReadFaces(Reading& reading) {
    NameTextConverter names = {};
    auto* scratch = static_cast<SfntScratch*>(std::malloc(sizeof(SfntScratch)));
    auto* open = static_cast<OpenFiles*>(std::malloc(sizeof(OpenFiles)));
    if (!scratch || !open || !OpenNameTextConverter(names)) {
        reading.Failed = true;
    } else {
        open->Folder[0] = '\0';
        open->FolderFd = open->FileFd = -1;
        open->File = nullptr;
        const SfntSource source = {ReadFileBytes, open};
        while (!reading.Failed) {
            const size_t begin = reading.Next.fetch_add(FacesPerBatch);
            if (begin >= reading.Count) {
                break;
            }
            const size_t end = std::min<size_t>(begin + FacesPerBatch, reading.Count);
            for (size_t i = begin; i < end; ++i) {
                FontCandidate& slot = reading.Read[i];
                const ListedFace& listed = reading.Faces[i];
                if (!OpenFace(*open, listed.File) ||
                    !ReadSfntFace(source, listed.Index, names, *scratch, slot.Face)) {
                    slot.Face.Name[0] = '\0'; // unreadable, damaged, or not reported
                }
                slot.Order = static_cast<uint32_t>(i);
                slot.Vertical = 0;
            }
        }
        CloseFiles(*open);
    }
    CloseNameTextConverter(names);
    std::free(open);
    std::free(scratch);
}

void* ReadFacesThread(void* reading) {
    ReadFaces(*static_cast<Reading*>(reading));
    return nullptr;
}

// Reads every listed face once into the decided answers. Returns false when memory runs out.
bool ReadAnswers(FcFontSet* set, FontAnswerTable& answers) {
    Array<ListedFace> faces = {nullptr, 0, 0};
    if (!ListFaces(set, faces)) {
        FreeArray(faces);
        return false;
    }
    Reading reading;
    reading.Faces = faces.Items;
    reading.Count = faces.Count;
    reading.Read = static_cast<FontCandidate*>(std::calloc(faces.Count + 1, sizeof(FontCandidate)));
    reading.Next = 0;
    reading.Failed = reading.Read == nullptr;

    // The calling thread reads too; a thread that cannot start leaves its share to the others.
    const size_t readers = std::min<size_t>(faces.Count / FacesPerBatch + 1, MaxReaders);
    pthread_t threads[MaxReaders];
    bool started[MaxReaders] = {};
    for (size_t r = 1; !reading.Failed && r < readers; ++r) {
        started[r] = pthread_create(&threads[r], nullptr, ReadFacesThread, &reading) == 0;
    }
    if (!reading.Failed) {
        ReadFaces(reading);
    }
    for (size_t r = 1; r < readers; ++r) {
        if (started[r]) {
            pthread_join(threads[r], nullptr);
        }
    }

    bool ok = !reading.Failed;
    size_t kept = 0;
    for (size_t i = 0; ok && i < faces.Count; ++i) {
        if (reading.Read[i].Face.Name[0] != '\0') {
            reading.Read[kept++] = reading.Read[i];
        }
    }
    ok = ok && DecideFontAnswers(reading.Read, kept, answers);
    std::free(reading.Read);
    FreeArray(faces);
    return ok;
}

} // namespace

void EnumerateFonts(const uint8_t* charSets, int count, FontAnswerSink sink, void* context) {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) {
        return;
    }
    // The system's faces as the configuration holds them (no copy of every pattern).
    FcFontSet* set = FcConfigGetFonts(config, FcSetSystem);

    FontAnswerTable answers = {nullptr, 0};
    // Without memory for the whole table nothing is answered: a partial table would pass
    // for all installed faces.
    if (set && ReadAnswers(set, answers)) {
        for (int i = 0; i < count; ++i) {
            AnswerRequest(answers, charSets[i], sink, context);
        }
    }
    ReleaseFontAnswers(answers);
    FcConfigDestroy(config);
}
