#include "settings/key_store.h"

#include "settings/key_file_format.h"

#include "files/replace_file.h"
#include "files/whole_file_posix.h"
#include "text/ansi_text.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// A per-user file store in the user's configuration folder ($XDG_CONFIG_HOME, else
// ~/.config). "Software\\Maker" is the folder "Maker", which is never removed;
// "Software\\Maker\\Name" is the file "Maker/Name.conf" in it, whose text is
// key_file_format.h's. Text is code page 932 bytes inside the program and UTF-8 in the file,
// \xHH for a code page 932 byte that has no faithful UTF-8 form (control characters, broken
// double-byte characters, and characters whose UTF-8 form would come back as other bytes).
// A path is the file system's bytes, UTF-8 or not: its UTF-8 characters are written as they
// are, any other byte and control characters as \xHH.
//
// The changes made through an open key are collected in its text and written when it is
// closed: one replacement of the whole file (files/replace_file.h), flushed to the disk, so a
// crash, a kill or a full disk leaves the old file or the new one, never some of the changes,
// and the file keeps what it is (its owner, mode, ACL; a symbolic link, a dotfile manager's,
// stays one and the file it leads to is written). A line that cannot be read counts as not
// stored; the next change keeps it, as a comment, rather than lose it.

namespace {

enum {
    PathCapacity = 4096,
    LargestFile = 1 << 20, // anything bigger is not ours: never read, never replaced
};

const char FileSuffix[] = ".conf";

struct OpenKey {
    int InUse;
    int IsFolder;              // the maker's folder: subkeys only, no values
    int Changed;               // Text holds changes that are not written yet
    char Folder[PathCapacity]; // the maker's folder
    char File[PathCapacity];   // the key's file; empty for the folder
    char* Text;                // the file as read, with the changes made since (malloc)
    size_t Size;
};

OpenKey OpenKeys[4];

// ---- paths ----

int IsAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

int ConfigFolder(char* out, size_t capacity) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (IsAbsolute(xdg)) { // a relative or empty value is to be ignored
        return std::snprintf(out, capacity, "%s", xdg) < static_cast<int>(capacity);
    }
    const char* home = std::getenv("HOME");
    if (!IsAbsolute(home)) {
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (!IsAbsolute(home)) {
        return 0;
    }
    return std::snprintf(out, capacity, "%s/.config", home) < static_cast<int>(capacity);
}

// A key name becomes a file or folder name: no separators, not "." or "..".
int IsValidKeyName(const char* name, size_t length) {
    return IsValueName(name, length) && name[0] != '.';
}

// The file of the key name in the maker's folder; 0 when name is no key's name or the path
// does not fit.
int KeyFile(const char* folder, const char* name, char* file) {
    return IsValidKeyName(name, std::strlen(name)) &&
           std::snprintf(file, PathCapacity, "%s/%s%s", folder, name, FileSuffix) < PathCapacity;
}

// "Software\\Maker" or "Software\\Maker\\Name" to the folder and the file.
int ResolvePath(const char* path, OpenKey& key) {
    const char prefix[] = "Software\\";
    const size_t prefixLength = sizeof prefix - 1;
    if (path == nullptr || std::strncmp(path, prefix, prefixLength) != 0) {
        return 0;
    }
    const char* maker = path + prefixLength;
    const char* separator = std::strchr(maker, '\\');
    const size_t makerLength =
        separator != nullptr ? static_cast<size_t>(separator - maker) : std::strlen(maker);
    if (!IsValidKeyName(maker, makerLength)) {
        return 0;
    }
    char config[PathCapacity];
    if (!ConfigFolder(config, sizeof config)) {
        return 0;
    }
    if (std::snprintf(key.Folder, sizeof key.Folder, "%s/%.*s", config,
                      static_cast<int>(makerLength), maker) >= PathCapacity) {
        return 0;
    }
    key.File[0] = '\0';
    key.IsFolder = separator == nullptr;
    if (separator == nullptr) {
        return 1;
    }
    return KeyFile(key.Folder, separator + 1, key.File);
}

int IsFolder(const char* path) {
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

int MakeFolder(const char* path) {
    if (mkdir(path, 0700) == 0 || (errno == EEXIST && IsFolder(path))) {
        return 1;
    }
    return 0;
}

// Creates path and its missing parents.
int MakeFolders(const char* path) {
    char partial[PathCapacity];
    const size_t length = std::strlen(path);
    if (length >= sizeof partial) {
        return 0;
    }
    std::memcpy(partial, path, length + 1);
    for (size_t i = 1; i < length; ++i) {
        if (partial[i] == '/') {
            partial[i] = '\0';
            if (!MakeFolder(partial)) {
                return 0;
            }
            partial[i] = '/';
        }
    }
    return MakeFolder(partial);
}

// ---- writing the file ----

// One save at a time; the replacement's state is large.
FileReplacement Replacement;

// Replaces the key's file by text, whole or not at all. Where the file is a link, the file
// that it leads to is written and the link stays; the file keeps its owner, mode, ACL and
// attributes, and a new one is the user's alone.
int ReplaceFile(const char* file, const char* text, size_t size) {
    const ReplaceOptions options = {0600, 1};
    if (!BeginReplacement(Replacement, file, options)) {
        return 0;
    }
    WriteReplacement(Replacement, text, size);
    return CommitReplacement(Replacement) ? 1 : 0;
}

// ---- text ----

// The code page 932 string in UTF-8 when it comes back as the same bytes.
char* FaithfulUtf8(const char* ansi) {
    const size_t length = std::strlen(ansi);
    const size_t utf8Capacity = 3 * length + 1; // each byte gives at most 3 UTF-8 bytes
    char* utf8 = static_cast<char*>(std::malloc(utf8Capacity));
    char* back = static_cast<char*>(std::malloc(length + 2));
    int faithful = utf8 != nullptr && back != nullptr && AnsiToUtf8(ansi, utf8, utf8Capacity) &&
                   Utf8ToAnsi(utf8, back, length + 2) && std::strcmp(back, ansi) == 0;
    std::free(back);
    if (!faithful) {
        std::free(utf8);
        return nullptr;
    }
    return utf8;
}

// ---- keys ----

OpenKey* FindKey(StoreKey key) {
    const size_t count = sizeof OpenKeys / sizeof OpenKeys[0];
    if (key == 0 || key > count || !OpenKeys[key - 1].InUse) {
        return nullptr;
    }
    return &OpenKeys[key - 1];
}

OpenKey* ValueKey(StoreKey key) {
    OpenKey* open = FindKey(key);
    return open != nullptr && !open->IsFolder ? open : nullptr;
}

// Reads the key's file, or for a key being created that is not there yet, starts its text.
int OpenResolved(OpenKey& prepared, int create) {
    if (prepared.IsFolder) {
        return create ? MakeFolders(prepared.Folder) : IsFolder(prepared.Folder);
    }
    if (create && !MakeFolders(prepared.Folder)) {
        return 0;
    }
    int missing = 0;
    if (ReadWholeFile(prepared.File, LargestFile, &prepared.Text, &prepared.Size, &missing)) {
        return 1;
    }
    // A file that exists but cannot be read is never replaced: it would be lost.
    if (!create || !missing) {
        return 0;
    }
    // A new key: its file is written when it is closed.
    prepared.Size = std::strlen(KeyFileHeader);
    prepared.Text = static_cast<char*>(std::malloc(prepared.Size));
    if (prepared.Text == nullptr) {
        return 0;
    }
    std::memcpy(prepared.Text, KeyFileHeader, prepared.Size);
    prepared.Changed = 1;
    return 1;
}

// Opens the key in a free slot, filled in place (a slot is large).
int OpenPath(const char* path, int create, StoreKey* key) {
    const size_t count = sizeof OpenKeys / sizeof OpenKeys[0];
    size_t slot = 0;
    while (slot < count && OpenKeys[slot].InUse) {
        ++slot;
    }
    if (key == nullptr || slot == count) {
        return 0;
    }
    OpenKey& prepared = OpenKeys[slot];
    prepared.Changed = 0;
    prepared.Text = nullptr;
    prepared.Size = 0;
    if (!ResolvePath(path, prepared) || !OpenResolved(prepared, create)) {
        std::free(prepared.Text);
        prepared.Text = nullptr;
        return 0;
    }
    prepared.InUse = 1;
    *key = static_cast<StoreKey>(slot + 1);
    return 1;
}

// Changes the key's text: the value name's line replaced by line (removed where it is
// null), which is freed. The file is written at the close.
int ChangeValue(StoreKey key, const char* name, char* line, size_t length) {
    OpenKey* open = ValueKey(key);
    char* changed = nullptr;
    size_t size = 0;
    const bool done = open != nullptr && name != nullptr &&
                      ChangeKeyFileValue(open->Text, open->Size, name, line, length, LargestFile,
                                         &changed, &size);
    std::free(line);
    if (!done) {
        return 0;
    }
    std::free(open->Text);
    open->Text = changed;
    open->Size = size;
    open->Changed = 1;
    return 1;
}

// The readable string value of that name in an open key of values.
int FindString(StoreKey key, const char* name, KeyFileValue* value) {
    const OpenKey* open = ValueKey(key);
    return open != nullptr && FindKeyFileValue(open->Text, open->Size, name, *value) &&
           value->IsString;
}

} // namespace

int OpenStoreKey(const char* path, StoreKey* key) {
    return OpenPath(path, 0, key);
}

int CreateStoreKey(const char* path, StoreKey* key) {
    return OpenPath(path, 1, key);
}

int ReadStoreNumber(StoreKey key, const char* name, uint32_t* value) {
    const OpenKey* open = ValueKey(key);
    KeyFileValue found{};
    if (open == nullptr || !FindKeyFileValue(open->Text, open->Size, name, found) ||
        found.IsString) {
        return 0;
    }
    *value = found.Number;
    return 1;
}

int ReadStoreString(StoreKey key, const char* name, char* buffer, uint32_t capacity,
                    uint32_t* size) {
    KeyFileValue value{};
    return buffer != nullptr && FindString(key, name, &value) &&
           DecodeKeyFileText(value, Utf8ToAnsi, buffer, capacity, size);
}

int ReadStorePath(StoreKey key, const char* name, char* buffer, uint32_t capacity, uint32_t* size) {
    KeyFileValue value{};
    return buffer != nullptr && FindString(key, name, &value) &&
           DecodeKeyFilePath(value, buffer, capacity, size);
}

int WriteStoreNumber(StoreKey key, const char* name, uint32_t value) {
    size_t length = 0;
    char* line = KeyFileNumberLine(name, value, &length);
    return line != nullptr && ChangeValue(key, name, line, length);
}

int WriteStoreString(StoreKey key, const char* name, const char* value) {
    if (value == nullptr) {
        return 0;
    }
    char* utf8 = FaithfulUtf8(value);
    size_t length = 0;
    char* line = utf8 != nullptr ? KeyFileStringLine(name, utf8, true, &length)
                                 : KeyFileStringLine(name, value, false, &length);
    std::free(utf8);
    return line != nullptr && ChangeValue(key, name, line, length);
}

int WriteStorePath(StoreKey key, const char* name, const char* value) {
    size_t length = 0;
    char* line = KeyFileStringLine(name, value, true, &length);
    return line != nullptr && ChangeValue(key, name, line, length);
}

int DeleteStoreValue(StoreKey key, const char* name) {
    return ChangeValue(key, name, nullptr, 0);
}

int DeleteStoreSubkey(StoreKey key, const char* name) {
    const OpenKey* open = FindKey(key);
    char file[PathCapacity];
    if (open == nullptr || !open->IsFolder || name == nullptr ||
        !KeyFile(open->Folder, name, file)) {
        return 0;
    }
    // Where the key's file is a link, the file that it leads to goes and the link stays, as
    // it stays through a save: the next save writes there again. Only a regular file goes.
    char target[PATH_MAX];
    struct stat info;
    if (!realpath(file, target) || lstat(target, &info) != 0 || !S_ISREG(info.st_mode) ||
        unlink(target) != 0) {
        return 0;
    }
    RemoveStaleReplacements(target);
    SyncFolderOf(target);
    return 1;
}

int CloseStoreKey(StoreKey key) {
    OpenKey* open = FindKey(key);
    if (open == nullptr) {
        return 0;
    }
    const int stored = !open->Changed || ReplaceFile(open->File, open->Text, open->Size);
    std::free(open->Text);
    open->Text = nullptr;
    open->InUse = 0;
    return stored;
}
