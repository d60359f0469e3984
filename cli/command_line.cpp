// tavik-catalog: runs one catalogue job from the command line, for batch use. It neither
// reads nor writes the dialog's stored options.

#include "cli/command_line.h"

#include "catalog/font_job.h"
#include "catalog/run_catalog.h"
#include "cli/console.h"
#include "settings/settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum { ExitUsage = 64 }; // sysexits' EX_USAGE; run failures exit with their RunResult

const char Usage[] =
    "usage: tavik-catalog [options]\n"
    "Writes an RTF catalogue of the installed TrueType faces.\n"
    "\n"
    "  -o, --output FILE     output file (default tk.rtf)\n"
    "  -j, --japanese        also list the Japanese (Shift-JIS) faces\n"
    "  -v, --vertical        with --japanese, keep the vertical-writing \"@\" faces\n"
    "      --name-size N     point size of the name lines, 1 to 999 (default 11)\n"
    "      --sample-size N   point size of the sample lines, 1 to 999 (default 18)\n"
    "      --sample TEXT     with --japanese, an extra sample under each Japanese face\n"
    "                        (at most 63 bytes in code page 932)\n"
    "  -h, --help            show this help\n"
    "\n"
    "Exit status: 0 written, 1 no TrueType face found (or no memory), 2 the file cannot be\n"
    "created or written, 64 a usage error.\n";

int UsageError(const char* option, const char* problem) {
    std::fprintf(stderr, "tavik-catalog: %s: %s\n", option, problem);
    std::fputs("Try 'tavik-catalog --help'.\n", stderr);
    return ExitUsage;
}

bool ParseSize(const char* text, uint32_t& size) {
    if (*text == '\0' || std::strlen(text) > 3) {
        return false;
    }
    uint32_t value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
        value = value * 10 + static_cast<uint32_t>(*p - '0');
    }
    if (value == 0) {
        return false;
    }
    size = value;
    return true;
}

// Matches "--name VALUE", "--name=VALUE" and, for a short name, "-n VALUE".
bool TakesValue(int argc, char** argv, int& i, const char* longName, const char* shortName,
                const char*& value) {
    const char* arg = argv[i];
    const size_t n = std::strlen(longName);
    if (std::strncmp(arg, longName, n) == 0 && arg[n] == '=') {
        value = arg + n + 1;
        return true;
    }
    if (std::strcmp(arg, longName) == 0 || (shortName && std::strcmp(arg, shortName) == 0)) {
        value = i + 1 < argc ? argv[++i] : nullptr;
        return true;
    }
    return false;
}

} // namespace

int RunCommandLine(int argc, char** argv) {
    char saveFile[SaveFileBufferSize];
    char additionalSample[AdditionalSampleBufferSize];
    FontJob job = {};
    job.SaveFile = saveFile;
    job.SaveFileCapacity = sizeof saveFile;
    job.AdditionalSample = additionalSample;
    job.AdditionalSampleCapacity = sizeof additionalSample;
    SetDefaultSettings(job); // the dialog's defaults; the stored options are never used here

    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* value = nullptr;
        if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
            std::fputs(Usage, stdout);
            return 0;
        } else if (std::strcmp(arg, "-j") == 0 || std::strcmp(arg, "--japanese") == 0) {
            job.Dbcs = 1;
        } else if (std::strcmp(arg, "-v") == 0 || std::strcmp(arg, "--vertical") == 0) {
            job.Vertical = 1;
        } else if (TakesValue(argc, argv, i, "--output", "-o", value)) {
            if (!value) {
                return UsageError("--output", "needs a file name");
            }
            if (*value == '\0') {
                return UsageError("--output", "the file name is empty");
            }
            if (!ArgumentToAnsi(value, saveFile, sizeof saveFile)) {
                return UsageError("--output",
                                  "the path is longer than 259 bytes or not in code page 932");
            }
        } else if (TakesValue(argc, argv, i, "--name-size", nullptr, value)) {
            if (!value || !ParseSize(value, job.NameFontSize)) {
                return UsageError("--name-size", "needs a whole number from 1 to 999");
            }
        } else if (TakesValue(argc, argv, i, "--sample-size", nullptr, value)) {
            if (!value || !ParseSize(value, job.SampleFontSize)) {
                return UsageError("--sample-size", "needs a whole number from 1 to 999");
            }
        } else if (TakesValue(argc, argv, i, "--sample", nullptr, value)) {
            if (!value) {
                return UsageError("--sample", "needs a text");
            }
            if (!ArgumentToAnsi(value, additionalSample, sizeof additionalSample)) {
                return UsageError("--sample",
                                  "the text is longer than 63 bytes or not in code page 932");
            }
        } else {
            return UsageError(arg, "unknown option");
        }
    }
    if (job.Vertical == 1 && job.Dbcs != 1) {
        return UsageError("--vertical", "needs --japanese");
    }
    if (additionalSample[0] != '\0' && job.Dbcs != 1) {
        return UsageError("--sample", "needs --japanese");
    }

    int faces = 0;
    const RunResult result = RunCatalog(job, &faces);
    if (result != RunOk) {
        char message[64];
        if (ResultMessage(result, message, sizeof message) == 0) {
            std::fputs("tavik-catalog: ", stderr);
            PrintAnsi(stderr, message);
            std::fputc('\n', stderr);
        }
        return result;
    }
    char where[4096];
    DisplayPath(saveFile, where, sizeof where);
    std::printf("%s: %d faces\n", where, faces);
    return 0;
}
