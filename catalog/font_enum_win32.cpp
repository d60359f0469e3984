#include "catalog/font_enum.h"

#include <cstring>
#include <windows.h>

static_assert(TrueTypeFontType == TRUETYPE_FONTTYPE && DeviceFontType == DEVICE_FONTTYPE,
              "the portable font type bits are GDI's");
static_assert(FaceNameBytes + 1 == LF_FACESIZE, "a face name fills lfFaceName");
static_assert(DontCareFamily == FF_DONTCARE && RomanFamily == FF_ROMAN && SwissFamily == FF_SWISS &&
                  ModernFamily == FF_MODERN && ScriptFamily == FF_SCRIPT &&
                  DecorativeFamily == FF_DECORATIVE,
              "the portable families are GDI's");
static_assert(FixedPitch == FIXED_PITCH && VariablePitch == VARIABLE_PITCH,
              "the portable pitches are GDI's");

namespace {

struct Request {
    FontAnswerSink Sink;
    void* Context;
    HDC Measure; // a memory device context for the faces' character ranges
};

// Whether the ranges hold every character first to last (ranges in ascending order).
bool Covers(const GLYPHSET& set, unsigned first, unsigned last) {
    for (DWORD i = 0; i < set.cRanges; ++i) {
        const unsigned low = set.ranges[i].wcLow, end = low + set.ranges[i].cGlyphs;
        if (low <= first && first < end) {
            if (last < end) {
                return true;
            }
            first = end;
        }
    }
    return false;
}

// Whether the face holds the letters A to Z and a to z: the system's ranges of the Unicode
// characters that the face has glyphs for.
bool HoldsLatinLetters(HDC measure, const LOGFONTW& font) {
    HFONT handle = measure ? CreateFontIndirectW(&font) : nullptr;
    if (!handle) {
        return false;
    }
    const HGDIOBJ previous = SelectObject(measure, handle);
    const DWORD size = GetFontUnicodeRanges(measure, nullptr);
    auto* set = size >= sizeof(GLYPHSET)
                    ? static_cast<GLYPHSET*>(HeapAlloc(GetProcessHeap(), 0, size))
                    : nullptr;
    const bool holds = set && GetFontUnicodeRanges(measure, set) == size &&
                       Covers(*set, 'A', 'Z') && Covers(*set, 'a', 'z');
    if (set) {
        HeapFree(GetProcessHeap(), 0, set);
    }
    SelectObject(measure, previous);
    DeleteObject(handle);
    return holds;
}

// The face name in the code page that its set is read in: code page 932 for a Shift-JIS
// answer, whatever the system's code page is, the ANSI code page for the others; cut before
// the first character that does not fit in FaceNameBytes.
void NameInCodePage(const wchar_t* name, UINT codePage, char (&out)[FaceNameBytes + 1]) {
    char converted[4 * LF_FACESIZE];
    if (WideCharToMultiByte(codePage, 0, name, -1, converted, sizeof converted, nullptr, nullptr) ==
        0) {
        converted[0] = '\0';
    }
    size_t used = 0;
    for (const char* p = converted; *p != '\0';) {
        const char* next = CharNextExA(static_cast<WORD>(codePage), p, 0);
        if (next == p || static_cast<size_t>(next - converted) > FaceNameBytes) {
            break;
        }
        used = static_cast<size_t>(next - converted);
        p = next;
    }
    std::memcpy(out, converted, used);
    out[used] = '\0';
}

int CALLBACK OnGdiFont(const LOGFONTW* font, const TEXTMETRICW* /*metrics*/, DWORD fontType,
                       LPARAM request) {
    const Request& r = *reinterpret_cast<const Request*>(request);
    char name[FaceNameBytes + 1];
    NameInCodePage(font->lfFaceName, font->lfCharSet == SHIFTJIS_CHARSET ? 932 : CP_ACP, name);
    const bool romanAnsi =
        font->lfCharSet == ANSI_CHARSET && (font->lfPitchAndFamily & 0xF0) == FF_ROMAN;
    const bool letters = romanAnsi && HoldsLatinLetters(r.Measure, *font);
    const FontAnswer answer = {name, font->lfPitchAndFamily, font->lfCharSet,
                               static_cast<uint32_t>(fontType), static_cast<uint8_t>(letters)};
    return r.Sink(answer, r.Context);
}

} // namespace

void EnumerateFonts(const uint8_t* charSets, int count, FontAnswerSink sink, void* context) {
    // The screen's device context; without one no request reports a face.
    HDC screen = GetDC(nullptr);
    if (!screen) {
        return;
    }
    HDC measure = CreateCompatibleDC(screen);
    Request request = {sink, context, measure};
    for (int i = 0; i < count; ++i) {
        LOGFONTW wanted = {};
        wanted.lfCharSet = charSets[i]; // empty face name: every family of the set
        EnumFontFamiliesExW(screen, &wanted, OnGdiFont, reinterpret_cast<LPARAM>(&request), 0);
    }
    if (measure) {
        DeleteDC(measure);
    }
    ReleaseDC(nullptr, screen);
}

// Nothing is kept between runs: GDI answers from the system's own font table.
void FinishFontEnumeration() {}
