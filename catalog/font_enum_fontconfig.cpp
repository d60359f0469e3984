// The font enumeration on Linux: fontconfig lists the installed faces, and the bytes of
// their files are read for the portable rules of how a Japanese Windows reports them
// (sfnt_rules.h for each face, font_answers.h for the requests).
//
// All faces are read once per call; every request is then answered from that table. What a
// file gave is kept in the face cache (face_cache.h): a file that has not changed since is
// not read again.

#include "catalog/face_cache.h"
#include "catalog/face_cache_store.h"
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
    FileStamp Stamp;          // of the open file
    unsigned char Head[1024]; // the start of the file: the directory and OS/2 of most faces
    uint64_t HeadLength;
    bool HeadRead;
    bool TryOnly;    // read only what the page cache holds; ask for the rest
    bool WouldBlock; // a read in try mode found bytes missing
    bool ReadFailed; // a read found the file shorter than it was, or failed: not kept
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

FileStamp StampOf(const struct stat& status) {
    return {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
            static_cast<uint64_t>(status.st_size),
            static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
            static_cast<int64_t>(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec};
}

// Opens without waiting (a file that has become a FIFO or a device would block in open) and
// keeps regular files only.
int OpenRegularFile(int folderFd, const char* path, FileStamp& stamp) {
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
    stamp = StampOf(status);
    // A few small reads far apart: read-ahead around them would only be wasted.
    posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    return fd;
}

// Opens the folder of path where it is not open yet. Returns the name of the file relative
// to open.FolderFd, or the whole path where that is not open (-1).
const char* EnterFolder(OpenFiles& open, const char* path) {
    const char* slash = std::strrchr(path, '/');
    const size_t folderLength = slash ? static_cast<size_t>(slash - path) + 1 : 0;
    if (folderLength == 0 || folderLength >= sizeof open.Folder) {
        return path;
    }
    if (std::strncmp(open.Folder, path, folderLength) != 0 || open.Folder[folderLength] != '\0') {
        if (open.FolderFd >= 0) {
            close(open.FolderFd);
        }
        std::memcpy(open.Folder, path, folderLength);
        open.Folder[folderLength] = '\0';
        open.FolderFd = ::open(open.Folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    return open.FolderFd >= 0 ? slash + 1 : path;
}

bool OpenFace(OpenFiles& open, const char* path) {
    if (open.File && std::strcmp(open.File, path) == 0) {
        return open.FileFd >= 0;
    }
    CloseFile(open);
    open.File = path;
    open.HeadRead = false;
    const char* name = EnterFolder(open, path);
    open.FileFd = OpenRegularFile(name == path ? -1 : open.FolderFd, name, open.Stamp);
    open.FileSize = open.FileFd >= 0 ? open.Stamp.Size : 0;
    return open.FileFd >= 0;
}

// Whether the file at path is still the one that stamp was taken of.
bool Unchanged(OpenFiles& open, const char* path, const FileStamp& stamp) {
    if (open.File && std::strcmp(open.File, path) == 0) {
        return open.FileFd >= 0 && SameFileStamp(open.Stamp, stamp);
    }
    const char* name = EnterFolder(open, path);
    struct stat status;
    return fstatat(name == path ? AT_FDCWD : open.FolderFd, name, &status, 0) == 0 &&
           S_ISREG(status.st_mode) && SameFileStamp(StampOf(status), stamp);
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
            open.ReadFailed = true;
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

// How a face's answer was found, for the next cache.
enum FaceSource : uint8_t {
    FaceNotKept,   // no regular file, or a read failed: read again next time
    FaceFromCache, // the cache's record, its file unchanged
    FaceFromFile,  // read from the file
};

// What the readers share: the listed faces, one slot per face for what was read there, and
// the next batch of faces to be taken.
struct Reading {
    const ListedFace* Faces;
    size_t Count;
    FontCandidate* Read;            // a face that was not read keeps an empty name
    const CachedFace* const* Known; // per face: its record in the last cache, or null
    FileStamp* Stamps;              // per face: its file's stamp, where kept
    FaceSource* Sources;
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
    slot.Order = static_cast<uint32_t>(i);
    slot.Vertical = 0;
    const CachedFace* known = reading.Known[i];
    if (known && Unchanged(open, listed.File, known->Stamp)) {
        slot.Face = known->Face; // an empty name when not reported
        reading.Stamps[i] = known->Stamp;
        reading.Sources[i] = FaceFromCache;
        return true;
    }
    open.TryOnly = tryOnly;
    open.WouldBlock = false;
    open.ReadFailed = false;
    bool read = OpenFace(open, listed.File);
    if (read) {
        const SfntSource source = {ReadFileBytes, &open, open.FileSize};
        read = ReadSfntFace(source, listed.Index, reader.Names, reader.Scratch, slot.Face) == 1;
    }
    if (open.WouldBlock) {
        return false; // read again next time; what was read of the head stays
    }
    if (!read) {
        slot.Face = {}; // unreadable, damaged, or not reported
    }
    if (open.FileFd >= 0 && !open.ReadFailed) {
        reading.Stamps[i] = open.Stamp;
        reading.Sources[i] = FaceFromFile;
    }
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

// The last cache, if any, as records: the caller frees records and bytes. Each listed face
// gets its record, where the cache has one, in known.
void LoadCache(const Array<ListedFace>& faces, uint64_t key, const CachedFace** known,
               CachedFace*& records, unsigned char*& bytes, long& count) {
    records = nullptr;
    size_t length = 0;
    bytes = key != 0 ? LoadFaceCache(length) : nullptr;
    count = bytes ? FaceCacheRecordCount(bytes, length, key) : -1;
    if (count >= 0) {
        records = static_cast<CachedFace*>(std::malloc((count + 1) * sizeof(CachedFace)));
    }
    count = records ? ParseFaceCache(bytes, length, key, records) : -1;
    if (count < 0) {
        count = 0; // damaged, or another build's: every face is read, and the cache rewritten
    }
    // Both lists are in the order of path and index.
    long r = 0;
    for (size_t i = 0; i < faces.Count; ++i) {
        const ListedFace& face = faces.Items[i];
        while (r < count &&
               CachedFaceKeyBefore(records[r].Path, records[r].Index, face.File, face.Index)) {
            ++r;
        }
        const bool match = r < count && records[r].Index == face.Index &&
                           std::strcmp(records[r].Path, face.File) == 0;
        known[i] = match ? &records[r] : nullptr;
    }
}

// The next cache's bytes, stored once the run's catalogue is in place; Kept where this run
// keeps a cache at all.
struct {
    unsigned char* Bytes;
    size_t Length;
    bool Kept;
} PendingCache = {nullptr, 0, false};

// Makes the next cache: a record for each face kept, when anything changed since the last.
void MakeNextCache(const Reading& reading, uint64_t key, long lastCount) {
    if (key == 0) {
        return;
    }
    PendingCache.Kept = true;
    auto* records = static_cast<CachedFace*>(std::malloc((reading.Count + 1) * sizeof(CachedFace)));
    if (!records) {
        return;
    }
    size_t count = 0;
    size_t fromFile = 0;
    for (size_t i = 0; i < reading.Count; ++i) {
        const ListedFace& face = reading.Faces[i];
        if (reading.Sources[i] == FaceNotKept || std::strlen(face.File) > FaceCacheLongestPath ||
            (count > 0 && records[count - 1].Index == face.Index &&
             std::strcmp(records[count - 1].Path, face.File) == 0)) {
            continue; // not kept, or the same face listed twice
        }
        fromFile += reading.Sources[i] == FaceFromFile;
        const SfntFace& read = reading.Read[i].Face;
        records[count++] = {face.File, face.Index, reading.Stamps[i],
                            static_cast<uint8_t>(read.Name[0] != '\0'), read};
    }
    if (fromFile > 0 || count != static_cast<size_t>(lastCount)) {
        const size_t length = FaceCacheLength(records, count);
        auto* bytes = static_cast<unsigned char*>(std::malloc(length));
        if (bytes) {
            WriteFaceCache(records, count, key, bytes);
        }
        std::free(PendingCache.Bytes);
        PendingCache.Bytes = bytes;
        PendingCache.Length = bytes ? length : 0;
    }
    std::free(records);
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
    auto* known =
        static_cast<const CachedFace**>(std::calloc(faces.Count + 1, sizeof(CachedFace*)));
    reading.Known = known;
    reading.Stamps = static_cast<FileStamp*>(std::calloc(faces.Count + 1, sizeof(FileStamp)));
    reading.Sources = static_cast<FaceSource*>(std::calloc(faces.Count + 1, sizeof(FaceSource)));
    const uint64_t cacheKey = FaceCacheKey();
    CachedFace* cached = nullptr;
    unsigned char* cacheBytes = nullptr;
    long cachedCount = 0;
    if (known) {
        LoadCache(faces, cacheKey, known, cached, cacheBytes, cachedCount);
    }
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
    reading.Failed =
        !reading.Read || !known || !reading.Stamps || !reading.Sources || ready < count;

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
    if (ok) {
        MakeNextCache(reading, cacheKey, cachedCount);
    }
    std::free(cached);
    std::free(cacheBytes);
    std::free(known);
    std::free(reading.Stamps);
    std::free(reading.Sources);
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

void FinishFontEnumeration() {
    if (PendingCache.Bytes) {
        StoreFaceCache(PendingCache.Bytes, PendingCache.Length);
    } else if (PendingCache.Kept) {
        // The cache is current, yet a run killed while it stored one may have left its file.
        TidyFaceCache();
    }
    std::free(PendingCache.Bytes);
    PendingCache = {nullptr, 0, false};
}
