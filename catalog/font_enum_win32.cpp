#include "catalog/font_enum.h"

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

int CALLBACK OnGdiFont(const LOGFONTA* font, const TEXTMETRICA* /*metrics*/, DWORD fontType,
                       LPARAM request) {
    const Request& r = *reinterpret_cast<const Request*>(request);
    const FontAnswer answer = {font->lfFaceName, font->lfPitchAndFamily, font->lfCharSet,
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
        LOGFONTA wanted = {};
        wanted.lfCharSet = charSets[i]; // empty face name: every family of the set
        EnumFontFamiliesExA(screen, &wanted, OnGdiFont, reinterpret_cast<LPARAM>(&request), 0);
    }
    ReleaseDC(nullptr, screen);
}

// Nothing is kept between runs: GDI answers from the system's own font table.
void FinishFontEnumeration() {}
