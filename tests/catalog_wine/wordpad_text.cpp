// Opens a file in WordPad and writes, in UTF-8, the text that WordPad's editor shows, one
// paragraph a line; then closes WordPad. The text is asked of WordPad's own window, so it
// is what a user of WordPad reads, not what another parser makes of the file.
// usage: wordpad_text WORDPAD_EXE FILE OUTPUT
// Exit status: 0 written, 1 WordPad did not start or showed no editor, 2 the output failed.

#include <cstdio>
#include <richedit.h>
#include <string>
#include <windows.h>

namespace {

struct Search {
    DWORD ProcessId;
    HWND Main;
    HWND Editor;
};

BOOL CALLBACK FindEditor(HWND window, LPARAM search) {
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (std::wstring(className).rfind(L"RichEdit", 0) == 0) {
        reinterpret_cast<Search*>(search)->Editor = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindMainWindow(HWND window, LPARAM search) {
    Search* s = reinterpret_cast<Search*>(search);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == s->ProcessId && IsWindowVisible(window) && GetParent(window) == nullptr) {
        s->Editor = nullptr;
        EnumChildWindows(window, FindEditor, search);
        if (s->Editor) {
            s->Main = window;
            return FALSE;
        }
    }
    return TRUE;
}

std::wstring EditorText(HWND editor) {
    const LRESULT length = SendMessageW(editor, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT got =
        SendMessageW(editor, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(static_cast<size_t>(got));
    return text;
}

std::string Utf8(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr,
                        nullptr);
    return out;
}

struct FileReader {
    std::FILE* File;
};

DWORD CALLBACK ReadFromFile(DWORD_PTR reader, LPBYTE buffer, LONG wanted, LONG* got) {
    *got = static_cast<LONG>(std::fread(buffer, 1, static_cast<size_t>(wanted),
                                        reinterpret_cast<FileReader*>(reader)->File));
    return 0;
}

// The file in WordPad's editor control, in this process: each paragraph's text after the
// face of its last character ("face<TAB>text"), one line each.
int EditorFaces(const wchar_t* file, const wchar_t* output) {
    if (!LoadLibraryW(L"riched20.dll")) {
        std::fputs("wordpad_text: no riched20.dll\n", stderr);
        return 1;
    }
    HWND editor = CreateWindowExW(0, RICHEDIT_CLASSW, L"", WS_POPUP | ES_MULTILINE, 0, 0, 800, 600,
                                  nullptr, nullptr, nullptr, nullptr);
    FileReader reader = {_wfopen(file, L"rb")};
    if (!editor || !reader.File) {
        std::fputs("wordpad_text: no editor or no file\n", stderr);
        return 1;
    }
    SendMessageW(editor, EM_EXLIMITTEXT, 0, 64 << 20);
    SendMessageW(editor, EM_SETTARGETDEVICE, 0, 1); // no wrapping: one line per paragraph
    EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(&reader), 0, ReadFromFile};
    SendMessageW(editor, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
    std::fclose(reader.File);

    // The text with a CR after each paragraph, whose characters keep their places in it, so
    // that a paragraph is one line however the editor wraps it.
    GETTEXTLENGTHEX lengthOf = {GTL_DEFAULT, 1200};
    const LRESULT length =
        SendMessageW(editor, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&lengthOf), 0);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GETTEXTEX get = {static_cast<DWORD>(text.size() * sizeof(wchar_t)), GT_DEFAULT, 1200, nullptr,
                     nullptr};
    text.resize(static_cast<size_t>(SendMessageW(
        editor, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(&text[0]))));
    std::string lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(L'\r', start);
        if (end == std::wstring::npos) {
            end = text.size();
        }
        if (end > start) {
            CHARRANGE last = {static_cast<LONG>(end - 1), static_cast<LONG>(end)};
            SendMessageW(editor, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&last));
            CHARFORMAT2W format = {};
            format.cbSize = sizeof format;
            SendMessageW(editor, EM_GETCHARFORMAT, SCF_SELECTION,
                         reinterpret_cast<LPARAM>(&format));
            lines += Utf8(format.szFaceName) + "\t" + Utf8(text.substr(start, end - start)) + "\n";
        }
        start = end + 1;
    }
    DestroyWindow(editor);
    std::FILE* out = _wfopen(output, L"wb");
    int status = out && std::fwrite(lines.data(), 1, lines.size(), out) == lines.size() ? 0 : 2;
    if (out && std::fclose(out) != 0) {
        status = 2;
    }
    return status;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::fputs("usage: wordpad_text WORDPAD_EXE FILE OUTPUT | --faces FILE OUTPUT\n", stderr);
        return 1;
    }
    if (std::wstring(argv[1]) == L"--faces") {
        return EditorFaces(argv[2], argv[3]);
    }
    std::wstring commandLine = L"\"" + std::wstring(argv[1]) + L"\" \"" + argv[2] + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(argv[1], &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fprintf(stderr, "wordpad_text: cannot start WordPad (error %lu)\n", GetLastError());
        return 1;
    }
    WaitForInputIdle(process.hProcess, 30000);

    // The file is read before WordPad's loop goes idle; the window may still be on its way.
    Search search = {process.dwProcessId, nullptr, nullptr};
    for (int tries = 0; tries < 300 && !search.Main; ++tries) {
        EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&search));
        if (!search.Main) {
            Sleep(100);
        }
    }
    int status = 1;
    if (search.Main) {
        // The same text twice in a row: the document has finished loading.
        std::wstring text = EditorText(search.Editor), again;
        for (int tries = 0; tries < 50 && (again = EditorText(search.Editor)) != text; ++tries) {
            text = again;
            Sleep(100);
        }
        // Paragraphs end in CR or CR LF, depending on the editor's version: one LF each.
        std::string lines;
        for (const char c : Utf8(text)) {
            if (c == '\r') {
                lines += '\n';
            } else if (c != '\n' || lines.empty() || lines.back() != '\n') {
                lines += c;
            }
        }
        std::FILE* out = _wfopen(argv[3], L"wb");
        status = out && std::fwrite(lines.data(), 1, lines.size(), out) == lines.size() ? 0 : 2;
        if (out && std::fclose(out) != 0) {
            status = 2;
        }
        PostMessageW(search.Main, WM_CLOSE, 0, 0);
    } else {
        std::fputs("wordpad_text: WordPad showed no editor window\n", stderr);
    }
    if (WaitForSingleObject(process.hProcess, 15000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 5000);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}
