// tavik-catalog: runs one catalogue job from the command line, for batch use. It neither
// reads nor writes the dialog's stored options.

#include "cli/command_line.h"

#include "catalog/face_filter.h"
#include "catalog/font_job.h"
#include "catalog/font_list.h"
#include "catalog/run_catalog.h"
#include "cli/console.h"
#include "resources/version.h"
#include "settings/settings.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum { ExitUsage = 64 }; // sysexits' EX_USAGE; run failures exit with their RunResult

// Room for 255 bytes and the terminator. The message in TakeFamily states the 255 in words, so the
// two must change together.
enum { PatternBufferSize = 256 };

// Marks a text for the translators' catalogue; Translate looks it up where it is used.
#define N_(text) text

// This text is itself a printf format: its one %s receives the code page's name when
// ParseArguments prints the help. A literal percent sign added here or in a translation would have
// to be doubled.
const char UsageText[] =
    N_("usage: tavik-catalog [options]\n"
       "Writes an RTF catalogue of the installed TrueType faces.\n"
       "\n"
       "  -o, --output FILE     output file, - for the standard output (default tk.rtf)\n"
       "  -j, --japanese        also list the Japanese (Shift-JIS) faces\n"
       "  -v, --vertical        with --japanese, keep the vertical-writing \"@\" faces\n"
       "      --family PATTERN  only the faces whose name matches PATTERN (* any text,\n"
       "                        ? one character, [...] one of a set; A to Z in either\n"
       "                        case; vertical faces' names begin with @); repeatable\n"
       "      --name-size N     point size of the name lines, 1 to 999 (default 11)\n"
       "      --sample-size N   point size of the sample lines, 1 to 999 (default 18)\n"
       "      --sample TEXT     with --japanese, an extra sample under each Japanese\n"
       "                        face (at most 63 bytes in %s)\n"
       "      --outlines KIND   truetype (the default) or all: all also lists the\n"
       "                        OpenType faces with PostScript (CFF) outlines\n"
       "  -h, --help            show this help\n"
       "      --version         show the version\n"
       "\n"
       "Short options combine: -jv is -j -v. -- ends the options. --help and\n"
       "--version stand alone.\n"
       "Exit status: 0 written, 1 no TrueType face found (or no memory), 2 the file\n"
       "cannot be created or written, 64 a usage error.\n");

// Formats into a fixed buffer before handing the text to PrintMessage, so anything beyond 8191
// bytes is cut. The format may be a translated text. Text from the user must come in as an
// argument for %s and never as the format, or a percent sign in it would be interpreted.
void Print(std::FILE* stream, const char* format, ...) {
    char text[8192];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    PrintMessage(stream, text);
}

// Returns the exit status so that a parser can report and stop in one statement. ExitUsage differs
// from ParsedRun, which is what makes ParseArguments leave its loop.
int UsageError(const char* option, const char* problem) {
    Print(stderr, "tavik-catalog: %s: %s\n", option, problem);
    Print(stderr, "%s\n", Translate("Try 'tavik-catalog --help'."));
    return ExitUsage;
}

// A text argument that the code page did not take, and why: each format names the code page.
int TextRefused(const char* option, ArgumentFit fit, const char* tooLong, const char* outside) {
    // The chosen format holds one %s for the code page. The finished text then reaches Print
    // through a %s of its own, so it is not formatted a second time.
    char problem[512];
    std::snprintf(problem, sizeof problem, fit == ArgumentTooLong ? tooLong : outside,
                  AnsiCodePageName());
    return UsageError(option, problem);
}

// Takes one to three decimal digits with a value from 1 to 999; signs, blanks and an empty text
// are refused. The length limit sets the upper bound and rules out overflow. Leading zeros count
// towards it: "007" gives 7, but "0018" is refused. On failure size keeps its former value.
bool ParseSize(const char* text, uint32_t& size) {
    if (*text == '\0' || std::strlen(text) > 3) {
        return false;
    }
    uint32_t value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
        // For "18" the value goes from 0 to 1, then to 1 * 10 + 8 = 18.
        value = value * 10 + static_cast<uint32_t>(*p - '0');
    }
    if (value == 0) {
        return false;
    }
    size = value;
    return true;
}

// "--name VALUE" or "--name=VALUE". value is null when the argument is missing.
bool LongOption(int argc, char** argv, int& i, const char* name, const char*& value) {
    const char* arg = argv[i];
    const size_t n = std::strlen(name);
    // The character after the name must end the argument or be '='. This keeps "--sample" from
    // matching "--sample-size", where that character is '-', so the order in which ParseLongOption
    // tries the names does not matter.
    if (std::strncmp(arg, name, n) != 0 || (arg[n] != '\0' && arg[n] != '=')) {
        return false;
    }
    // "--output=a.rtf" yields the text after '=', which may be empty. "--output a.rtf" takes the
    // next argument and advances i, so the loop in ParseArguments does not read the value as an
    // option. The next argument is taken whatever it looks like, even if it begins with '-'. The
    // result is true even when value is null; the caller reports the missing value.
    value = arg[n] == '=' ? arg + n + 1 : i + 1 < argc ? argv[++i] : nullptr;
    return true;
}

// What ParseArguments gathers and RunOptions acts on. The two family arrays belong to
// RunCommandLine, which allocates and frees them; the text buffers behind Job belong to RunOptions
// and last only as long as that call.
struct Options {
    FontJob Job;
    bool ToStandardOutput;
    KeptOutlines Outlines;
    const char* Alone;   // --help, -h or --version, which take no other argument
    int32_t OptionCount; // options given ("--" too), each of combined short options counted
    // The --family patterns in code page 932: at most one per argument, so the caller gives
    // room for as many as there are arguments.
    char (*Families)[PatternBufferSize];
    const char** FamilyPointers;
    int32_t FamilyCount;
};

// -1 cannot be mistaken for an exit status here, since parsing otherwise ends with 0 or ExitUsage.
// ParsedDone means the help or version was printed and no job is to run.
enum { ParsedRun = -1, ParsedDone = 0 }; // or the exit status of a usage error

// Each option's effect, shared by its long and short forms: ParsedRun when taken.
int TakeOutput(Options& options, const char* value) {
    if (!value) {
        return UsageError("--output", Translate("needs a file name"));
    }
    if (*value == '\0') {
        return UsageError("--output", Translate("the file name is empty"));
    }
    if (std::strcmp(value, "-") == 0) {
        options.ToStandardOutput = true;
        return ParsedRun;
    }
    // The flag is cleared again so that the last output option wins: "-o - -o a.rtf" writes to
    // a.rtf.
    options.ToStandardOutput = false;
    const ArgumentFit path = ArgumentToPath(value, options.Job.SaveFile, SaveFileBufferSize);
    if (path == ArgumentTooLong) {
        return UsageError("--output", Translate("the path is longer than 259 bytes"));
    }
    if (path == ArgumentOutsideCodePage) {
        return UsageError("--output",
                          Translate("the path has characters outside the system's code page"));
    }
    return ParsedRun;
}

// A pattern's problem, with the pattern as the user gave it.
int MalformedPattern(const char* given, FacePatternProblem problem) {
    const char* format = problem == FacePatternOpenSet ? Translate("'%s': a '[' without its ']'")
                         : problem == FacePatternBackwardRange
                             ? Translate("'%s': a range whose end comes before its start")
                             : Translate("'%s': a '\\' at the end, with nothing to take as it is");
    // given is the argument before its conversion, which can take more bytes than the pattern's
    // converted form. The buffer is therefore several times the pattern's size, with 256 bytes
    // more for the message around it.
    char text[4 * PatternBufferSize + 256];
    std::snprintf(text, sizeof text, format, given);
    return UsageError("--family", text);
}

int TakeFamily(Options& options, const char* value) {
    if (!value || *value == '\0') {
        return UsageError("--family", Translate("needs a pattern"));
    }
    // The pattern is converted straight into the next free slot. The slot counts as used only once
    // FamilyCount rises below, after the conversion and the syntax check have both succeeded. Each
    // call uses up at least one argument, so the index stays below the number of slots.
    char* pattern = options.Families[options.FamilyCount];
    const ArgumentFit fit = ArgumentToAnsi(value, pattern, PatternBufferSize);
    if (fit != ArgumentTaken) {
        return TextRefused("--family", fit, Translate("the pattern is longer than 255 bytes in %s"),
                           Translate("the pattern has characters outside %s"));
    }
    const FacePatternProblem problem = CheckFacePattern(pattern);
    if (problem != FacePatternWellFormed) {
        return MalformedPattern(value, problem);
    }
    options.FamilyPointers[options.FamilyCount++] = pattern;
    return ParsedRun;
}

int TakeOutlines(Options& options, const char* value) {
    if (value && std::strcmp(value, "truetype") == 0) {
        options.Outlines = KeepTrueTypeOutlines;
    } else if (value && std::strcmp(value, "all") == 0) {
        options.Outlines = KeepAllOutlines;
    } else {
        return UsageError("--outlines", Translate("needs truetype or all"));
    }
    return ParsedRun;
}

// Short options, combined or not: "-jv", "-o FILE", "-oFILE", "-jo FILE".
int ParseShortOptions(Options& options, int argc, char** argv, int& i) {
    // Walks the letters after the '-'. Each letter raises OptionCount, so "-jh" counts two options
    // and is later refused because -h must stand alone.
    const char* arg = argv[i];
    for (const char* p = arg + 1; *p; ++p) {
        ++options.OptionCount;
        switch (*p) {
        case 'h':
            options.Alone = "-h";
            break;
        case 'j':
            options.Job.Dbcs = 1;
            break;
        case 'v':
            options.Job.Vertical = 1;
            break;
        case 'o':
            // The rest of the argument is the file name, so the walk ends here: "-jofile" sets
            // Dbcs and writes to "file", and "-ojv" names a file "jv". With nothing left after the
            // 'o', the next argument is taken and i moves past it.
            return TakeOutput(options, p[1] != '\0' ? p + 1 : i + 1 < argc ? argv[++i] : nullptr);
        default: {
            const char option[] = {'-', *p, '\0'};
            return UsageError(option, Translate("unknown option"));
        }
        }
    }
    return ParsedRun;
}

// A long option's whole name is required: "--out" and "--outputs" are no "--output".
int ParseLongOption(Options& options, int argc, char** argv, int& i) {
    FontJob& job = options.Job;
    const char* arg = argv[i];
    const char* value = nullptr;
    ++options.OptionCount;
    // Options without a value are compared whole, so "--help=x" or "--japanese=1" matches none of
    // the branches and ends as an unknown option.
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "--version") == 0) {
        options.Alone = arg;
    } else if (std::strcmp(arg, "--japanese") == 0) {
        job.Dbcs = 1;
    } else if (std::strcmp(arg, "--vertical") == 0) {
        job.Vertical = 1;
    } else if (LongOption(argc, argv, i, "--output", value)) {
        return TakeOutput(options, value);
    } else if (LongOption(argc, argv, i, "--family", value)) {
        return TakeFamily(options, value);
    } else if (LongOption(argc, argv, i, "--outlines", value)) {
        return TakeOutlines(options, value);
    } else if (LongOption(argc, argv, i, "--name-size", value)) {
        if (!value || !ParseSize(value, job.NameFontSize)) {
            return UsageError("--name-size", Translate("needs a whole number from 1 to 999"));
        }
    } else if (LongOption(argc, argv, i, "--sample-size", value)) {
        if (!value || !ParseSize(value, job.SampleFontSize)) {
            return UsageError("--sample-size", Translate("needs a whole number from 1 to 999"));
        }
    } else if (LongOption(argc, argv, i, "--sample", value)) {
        if (!value) {
            return UsageError("--sample", Translate("needs a text"));
        }
        // An empty text is accepted and leaves AdditionalSample empty. ParseArguments then treats
        // it as no sample at all and does not ask for --japanese.
        const ArgumentFit fit =
            ArgumentToAnsi(value, job.AdditionalSample, AdditionalSampleBufferSize);
        if (fit != ArgumentTaken) {
            return TextRefused("--sample", fit, Translate("the text is longer than 63 bytes in %s"),
                               Translate("the text has characters outside %s"));
        }
    } else {
        return UsageError(arg, Translate("unknown option"));
    }
    return ParsedRun;
}

// Reads every argument first and checks the combinations afterwards, so the order of options is
// free: "-v -j" is as good as "-j -v". The first faulty argument ends the parsing, even where
// --help was also given.
int ParseArguments(Options& options, int argc, char** argv) {
    const FontJob& job = options.Job;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        int status = ParsedRun;
        // A lone "-" and an empty argument count as operands, and so does everything after "--",
        // including a second "--".
        if (optionsEnded || arg[0] != '-' || arg[1] == '\0') {
            return UsageError(arg, Translate("unexpected argument")); // the tool takes no operand
        } else if (std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
            ++options.OptionCount;
        } else if (arg[1] != '-') {
            status = ParseShortOptions(options, argc, argv, i);
        } else {
            status = ParseLongOption(options, argc, argv, i);
        }
        if (status != ParsedRun) {
            return status;
        }
    }
    if (options.Alone) {
        // A count is enough because Alone's own option is one of those counted. With "--help
        // --version" the count is 2 and the message names --version, the later one. A trailing
        // "--" also makes the count 2.
        if (options.OptionCount > 1) {
            return UsageError(options.Alone, Translate("takes no other option"));
        }
        if (std::strcmp(options.Alone, "--version") == 0) {
            Print(stdout, "tavik-catalog (Tavik) %s\n", TAVIK_VERSION);
        } else {
            Print(stdout, Translate(UsageText), AnsiCodePageName());
        }
        return ParsedDone;
    }
    if (job.Vertical == 1 && job.Dbcs != 1) {
        return UsageError("--vertical", Translate("needs --japanese"));
    }
    if (job.AdditionalSample[0] != '\0' && job.Dbcs != 1) {
        return UsageError("--sample", Translate("needs --japanese"));
    }
    return ParsedRun;
}

// How many faces their PostScript outlines alone left out, after before; empty for none.
void LeftOutText(int32_t leftOut, const char* before, char* out, size_t capacity) {
    out[0] = '\0';
    if (leftOut > 0) {
        const unsigned long faces = static_cast<unsigned long>(leftOut);
        const size_t length = std::strlen(before);
        std::snprintf(out, capacity, "%s", before);
        std::snprintf(
            out + length, capacity - length,
            TranslatePlural("%lu face with PostScript outlines left out (--outlines all lists it)",
                            "%lu faces with PostScript outlines left out (--outlines all lists "
                            "them)",
                            faces),
            faces);
    }
}

int ReportFailure(const Options& options, RunResult result, const RunReport& report) {
    // This result stands for two outcomes, an empty selection and a lack of memory;
    // report.ListFull tells them apart. For an empty selection the message also depends on whether
    // patterns were given and which outlines were kept.
    if (result == RunNoMemory) {
        const bool all = options.Outlines == KeepAllOutlines;
        const char* message =
            report.ListFull ? Translate("cannot obtain working memory")
            : options.FamilyCount == 0
                ? (all ? Translate("no face found") : Translate("no TrueType face found"))
            : all ? Translate("no face matches --family")
                  : Translate("no TrueType face matches --family");
        Print(stderr, "tavik-catalog: %s\n", message);
        char leftOut[512];
        LeftOutText(report.PostScriptLeftOut, "", leftOut, sizeof leftOut);
        if (leftOut[0] != '\0') {
            Print(stderr, "tavik-catalog: %s\n", leftOut);
        }
        return result;
    }
    char reason[1024];
    SystemErrorText(report.Output.SystemError, reason, sizeof reason);
    if (options.ToStandardOutput) {
        Print(stderr, Translate("tavik-catalog: cannot write to the standard output: %s\n"),
              reason);
        return result;
    }
    char path[4 * SaveFileBufferSize];
    PathForMessage(options.Job.SaveFile, path, sizeof path);
    // The stage at which the output failed picks the verb. Any stage other than writing or
    // replacing is reported as a failure to create the file.
    const char* format = report.Output.Stage == ReplaceStageWrite
                             ? Translate("tavik-catalog: cannot write '%s': %s\n")
                         : report.Output.Stage == ReplaceStageReplace
                             ? Translate("tavik-catalog: cannot replace '%s': %s\n")
                             : Translate("tavik-catalog: cannot create '%s': %s\n");
    Print(stderr, format, path, reason);
    return result;
}

int RunOptions(Options& options, int argc, char** argv) {
    char saveFile[SaveFileBufferSize];
    char additionalSample[AdditionalSampleBufferSize];
    FontJob& job = options.Job;
    // The buffers and their capacities are set before the defaults are filled in, and the defaults
    // come before parsing: in the other order they would overwrite the user's options.
    // ParseArguments also reads AdditionalSample[0] when no --sample was given.
    job.SaveFile = saveFile;
    job.SaveFileCapacity = sizeof saveFile;
    job.AdditionalSample = additionalSample;
    job.AdditionalSampleCapacity = sizeof additionalSample;
    SetDefaultSettings(job); // the dialog's defaults; the stored options are never used here

    const int parsed = ParseArguments(options, argc, argv);
    if (parsed != ParsedRun) {
        return parsed;
    }

    // The filter and the outline choice are set outside the job and hold beyond this call, so both
    // are put back right after the run, before its result is looked at. The patterns stay
    // allocated until RunCommandLine frees them, which is after that reset.
    SetFaceFilter(options.FamilyPointers, options.FamilyCount);
    SetKeptOutlines(options.Outlines);
    RunReport report = {};
    const RunResult result =
        RunCatalog(job, &report, options.ToStandardOutput ? ToStandardOutput : ToSaveFile);
    SetKeptOutlines(KeepTrueTypeOutlines);
    SetFaceFilter(nullptr, 0);
    if (result != RunOk) {
        return ReportFailure(options, result, report);
    }
    // The summary goes to the standard output, so it is left out when the catalogue itself went
    // there; otherwise it would end up inside the RTF. The second test covers a file name that
    // itself leads to the standard output.
    if (!options.ToStandardOutput && !IsStandardOutput(saveFile)) {
        char where[4096];
        FullPathForMessage(saveFile, where, sizeof where);
        const unsigned long faces = static_cast<unsigned long>(report.FaceCount);
        char leftOut[512];
        LeftOutText(report.PostScriptLeftOut, "; ", leftOut, sizeof leftOut);
        Print(stdout, TranslatePlural("%s: %lu face%s\n", "%s: %lu faces%s\n", faces), where, faces,
              leftOut);
    }
    return RunOk;
}

} // namespace

// Sets up the messages and file writes, obtains the arguments and the pattern arrays, and leaves
// the parsing and the run to RunOptions. Success and failure share one way out, which releases
// everything.
int RunCommandLine(int argc, char** argv) {
    StartMessages();
    StartFileWrites();
    char** arguments = ProgramArguments(argc, argv); // argc becomes their count
    // Computed after ProgramArguments has updated argc, one slot per argument. At least one is
    // requested, because malloc may return null for a size of 0, which would be taken for a lack
    // of memory.
    const size_t slots = argc > 0 ? static_cast<size_t>(argc) : 1;
    Options options = {};
    options.Families =
        static_cast<char(*)[PatternBufferSize]>(std::malloc(slots * PatternBufferSize));
    options.FamilyPointers = static_cast<const char**>(std::malloc(slots * sizeof(const char*)));
    // The status when any of the three allocations is missing. Whichever did succeed are still
    // released below, as free accepts null.
    int status = RunNoMemory;
    if (options.Families && options.FamilyPointers && arguments) {
        status = RunOptions(options, argc, arguments);
    } else {
        Print(stderr, "tavik-catalog: %s\n", Translate("cannot obtain working memory"));
    }
    ReleaseArguments(arguments, argv);
    std::free(options.FamilyPointers);
    std::free(options.Families);
    return status;
}
