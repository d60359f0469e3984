#include "catalog/run_catalog.h"

#include "catalog/document.h"
#include "catalog/font_enum.h"
#include "catalog/font_list.h"
#include "files/replace_file.h"

#include <cstring>

namespace {

// Code page 932 bytes, indexed by RunResult.
const char* const ResultTexts[] = {
    "OK",
    // 作業用のメモリを確保できません。
    "\x8d\xec\x8b\xc6\x97\x70\x82\xcc\x83\x81\x83\x82\x83\x8a\x82\xf0\x8a\x6d\x95\xdb\x82\xc5"
    "\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81\x42",
    // ファイルを作成できません。
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8d\xec\x90\xac\x82\xc5\x82\xab\x82\xdc\x82\xb9"
    "\x82\xf1\x81\x42",
};

bool WriteToCatalogFile(void* file, const char* bytes, size_t count) {
    return WriteReplacement(*static_cast<FileReplacement*>(file), bytes, count);
}

// The file's state is large (two paths); one run at a time uses it.
FileReplacement OutputFile;

// A catalogue is a document the user keeps: on the disk before it takes the old one's place.
// A new one is made as the C runtime makes files (the umask applies).
const ReplaceOptions CatalogueOptions = {0666, 1};

} // namespace

RunResult RunCatalog(const FontJob& job, RunReport* report, CatalogDestination destination) {
    RunReport ignored;
    RunReport& out = report ? *report : ignored;
    out = {0, 0, {ReplaceStageNone, 0}, 0};

    const bool listFull = !BuildFontList(job);
    out.PostScriptLeftOut = PostScriptFacesLeftOut();
    const FontList& list = ListedFonts;
    if (list.Count == 0) {
        // Nothing to write: the output file is neither created nor truncated.
        ReleaseFontList();
        FinishFontEnumeration();
        out.ListFull = listFull ? 1 : 0;
        return RunNoMemory;
    }

    RunResult result = RunCannotCreateFile;
    FileReplacement& file = OutputFile;
    const bool opened = destination == ToStandardOutput
                            ? BeginStandardOutput(file)
                            : BeginReplacement(file, job.SaveFile, CatalogueOptions);
    if (opened) {
        CatalogStream stream;
        OpenStream(stream, WriteToCatalogFile, &file);
        WriteCatalogDocument(stream, job, list);
        // A failed write or close (a full disk) must not pass as success: the dialog would
        // store the options of a broken run. The old catalogue stays in place then.
        const bool written = CloseStream(stream);
        if (!written) {
            AbandonReplacement(file);
        } else if (CommitReplacement(file)) {
            result = RunOk;
            out.FaceCount = list.Count;
        }
    }
    if (result != RunOk) {
        out.Output = file.Failure;
    }
    ReleaseFontList();
    FinishFontEnumeration(); // a cache, after the catalogue: it never costs the catalogue
    return result;
}

int ResultMessage(int code, char* buffer, int capacity) {
    if (code < RunOk || code > RunCannotCreateFile) {
        return -1;
    }
    const char* text = ResultTexts[code];
    const int length = static_cast<int>(std::strlen(text));
    if (capacity < length + 1) {
        return length;
    }
    std::memcpy(buffer, text, static_cast<size_t>(length) + 1);
    return 0;
}
