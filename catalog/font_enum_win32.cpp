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
};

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
    const FontAnswer answer = {name, font->lfPitchAndFamily, font->lfCharSet,
                               static_cast<uint32_t>(fontType)};
    return r.Sink(answer, r.Context);
}

} // namespace

void EnumerateFonts(const uint8_t* charSets, int count, FontAnswerSink sink, void* context) {
    // The screen's device context; without one no request reports a face.
    HDC screen = GetDC(nullptr);
    if (!screen) {
        return;
    }
    Request request = {sink, context};
    for (int i = 0; i < count; ++i) {
        LOGFONTW wanted = {};
        wanted.lfCharSet = charSets[i]; // empty face name: every family of the set
        EnumFontFamiliesExW(screen, &wanted, OnGdiFont, reinterpret_cast<LPARAM>(&request), 0);
    }
    ReleaseDC(nullptr, screen);
}

// Nothing is kept between runs: GDI answers from the system's own font table.
void FinishFontEnumeration() {}
