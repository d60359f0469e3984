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
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/uio.h>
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

// Sorts the faces by path: fontconfig keeps each folder's files sorted, so the set comes as
// a few sorted runs, and merging them compares far fewer paths than sorting afresh. A set of
// many runs is sorted afresh.
void SortListedFaces(ListedFace* faces, size_t count) {
    enum { MaxMergedRuns = 16 };
    size_t runEnd = 1;
    while (runEnd < count && !ListedFaceBefore(faces[runEnd], faces[runEnd - 1])) {
        ++runEnd;
    }
    for (int merged = 0; runEnd < count; ++merged) {
        if (merged == MaxMergedRuns) {
            std::sort(faces, faces + count, ListedFaceBefore);
            return;
        }
        size_t next = runEnd + 1;
        while (next < count && !ListedFaceBefore(faces[next], faces[next - 1])) {
            ++next;
        }
        std::inplace_merge(faces, faces + runEnd, faces + next, ListedFaceBefore);
        runEnd = next;
    }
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
    SortListedFaces(faces.Items, faces.Count);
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
    unsigned char Head[1024]; // the start of the file: the directory and OS/2 of most faces
    uint64_t HeadLength;
    bool HeadRead;
    bool TryOnly;    // read only what the page cache holds; ask for the rest
    bool WouldBlock; // a read in try mode found bytes missing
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
    // A few small reads far apart: read-ahead around them would only be wasted.
    posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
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

// Set once the system refuses reads that do not wait: every read then waits.
std::atomic<bool> NoWaitUnsupported{false};

// Reads length bytes at offset. In try mode only what the page cache holds is read: the
// rest is asked for (read in the background) and the read fails with WouldBlock set.
bool ReadFully(OpenFiles& open, unsigned char* out, uint64_t length, uint64_t offset) {
    uint64_t done = 0;
    while (done < length) {
        ssize_t got;
        if (open.TryOnly && !NoWaitUnsupported) {
            struct iovec part = {out + done, static_cast<size_t>(length - done)};
            got = preadv2(open.FileFd, &part, 1, static_cast<off_t>(offset + done), RWF_NOWAIT);
            if (got < 0 && errno == EAGAIN) {
                posix_fadvise(open.FileFd, static_cast<off_t>(offset + done),
                              static_cast<off_t>(length - done), POSIX_FADV_WILLNEED);
                open.WouldBlock = true;
                return false;
            }
            if (got < 0 && (errno == EOPNOTSUPP || errno == EINVAL || errno == ENOSYS)) {
                NoWaitUnsupported = true;
                continue;
            }
        } else {
            got = pread(open.FileFd, out + done, length - done, static_cast<off_t>(offset + done));
        }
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
    if (open.WouldBlock || offset > open.FileSize || length > open.FileSize - offset) {
        return nullptr;
    }
    if (!open.HeadRead) {
        const uint64_t headLength = std::min<uint64_t>(open.FileSize, sizeof open.Head);
        if (ReadFully(open, open.Head, headLength, 0)) {
            open.HeadLength = headLength;
        } else if (open.WouldBlock) {
            return nullptr;
        } else {
            open.HeadLength = 0;
        }
        open.HeadRead = true;
    }
    if (offset + length <= open.HeadLength) {
        return open.Head + offset;
    }
    return ReadFully(open, buffer, length, offset) ? buffer : nullptr;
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

// What one reader needs, set up before the readers start (so that they allocate nothing).
struct Reader {
    Reading* Shared;
    NameTextConverter Names;
    OpenFiles Open;
    SfntScratch Scratch;
};

// Reading is small reads of many files: a few threads take batches of faces in turn, and
// the reads of a batch are under way at once (see ReadFaces), so that a cold disk has
// hundreds of reads to work on. The result does not depend on who read what (each face
// keeps its place in the file order).
enum { MaxReaders = 8, FacesPerBatch = 32, MaxTryRounds = 16 };

// Reads one face into its slot. In try mode returns false, and reads nothing, when bytes of
// the face are not in the page cache yet (they have been asked for).
bool ReadFace(Reader& reader, size_t i, bool tryOnly) {
    Reading& reading = *reader.Shared;
    OpenFiles& open = reader.Open;
    FontCandidate& slot = reading.Read[i];
    const ListedFace& listed = reading.Faces[i];
    open.TryOnly = tryOnly;
    open.WouldBlock = false;
    bool read = OpenFace(open, listed.File);
    if (read) {
        const SfntSource source = {ReadFileBytes, &open, open.FileSize};
        read = ReadSfntFace(source, listed.Index, reader.Names, reader.Scratch, slot.Face) == 1;
    }
    if (open.WouldBlock) {
        return false; // read again next time; what was read of the head stays
    }
    if (!read) {
        slot.Face.Name[0] = '\0'; // unreadable, damaged, or not reported
    }
    slot.Order = static_cast<uint32_t>(i);
    slot.Vertical = 0;
    return true;
}

void ReadFaces(Reader& reader) {
    Reading& reading = *reader.Shared;
    while (!reading.Failed) {
        const size_t begin = reading.Next.fetch_add(FacesPerBatch);
        if (begin >= reading.Count) {
            break;
        }
        const size_t end = std::min<size_t>(begin + FacesPerBatch, reading.Count);
        uint32_t pending[FacesPerBatch];
        size_t pendingCount = 0;
        for (size_t i = begin; i < end; ++i) {
            pending[pendingCount++] = static_cast<uint32_t>(i);
        }
        // Each round reads what the page cache holds without waiting (asking for the rest),
        // then waits for the first face still pending: meanwhile the reads of the other
        // faces of the batch are under way, so that a cold disk has them all at once. A face
        // whose bytes keep leaving the cache is read waiting in the end.
        for (int round = 0; pendingCount > 0; ++round) {
            const bool tryOnly = round < MaxTryRounds;
            size_t deferred = 0;
            for (size_t p = 0; p < pendingCount; ++p) {
                if (!ReadFace(reader, pending[p], tryOnly)) {
                    pending[deferred++] = pending[p];
                }
            }
            pendingCount = deferred;
            if (pendingCount > 0 && tryOnly) {
                ReadFace(reader, pending[0], false);
                --pendingCount;
                std::memmove(pending, pending + 1, pendingCount * sizeof pending[0]);
            }
        }
    }
    CloseFiles(reader.Open);
}

void* ReadFacesThread(void* reader) {
    // A table of descriptors of its own: the readers open and close thousands of files, and
    // in one shared table they wait on each other's lock.
    unshare(CLONE_FILES);
    ReadFaces(*static_cast<Reader*>(reader));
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
    const size_t count = std::min<size_t>(faces.Count / FacesPerBatch + 1, MaxReaders);
    auto* readers = static_cast<Reader*>(std::calloc(count, sizeof(Reader)));
    size_t ready = 0;
    for (; readers && ready < count; ++ready) {
        Reader& r = readers[ready];
        r.Shared = &reading;
        r.Open.FolderFd = r.Open.FileFd = -1;
        if (!OpenNameTextConverter(r.Names)) {
            break;
        }
    }
    reading.Failed = !reading.Read || ready < count;

    // The calling thread reads too; a thread that cannot start leaves its share to the others.
    pthread_t threads[MaxReaders];
    bool started[MaxReaders] = {};
    for (size_t r = 1; !reading.Failed && r < count; ++r) {
        started[r] = pthread_create(&threads[r], nullptr, ReadFacesThread, &readers[r]) == 0;
    }
    if (!reading.Failed) {
        ReadFaces(readers[0]);
    }
    for (size_t r = 1; r < count; ++r) {
        if (started[r]) {
            pthread_join(threads[r], nullptr);
        }
    }
    for (size_t r = 0; r < ready; ++r) {
        CloseNameTextConverter(readers[r].Names);
    }
    std::free(readers);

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
