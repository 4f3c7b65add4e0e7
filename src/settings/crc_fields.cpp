#include "settings/crc_fields.h"

#include <utility>

#include "common/ctl_exception.h"
#include "hashers/crc_model.h"
#include "hashers/factory.h"
#include "hashers/parse_number.h"
#include "res/resource.h"
#include "settings/presets.h"
#include "settings/settings.h"

namespace {

constexpr size_t kMaxFieldChars = 255;
constexpr char kCheckInput[] = "123456789";

}  // namespace

std::string TrimSpaces(const std::string& raw) {
    const size_t first = raw.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return raw.substr(first, raw.find_last_not_of(' ') - first + 1);
}

std::string FieldText(const std::string& raw, int id, const char* label) {
    // A control's text ends at its first NUL.
    const std::string text = TrimSpaces(raw.substr(0, raw.find('\0')));
    if (text.empty()) throw CCtlException(label, " can't be empty", id);
    return text;
}

uint64_t FieldNumber(const std::string& text, int id, const char* label) {
    if (text.size() > kMaxFieldChars) throw CCtlException(label, ": invalid numeric value", id);
    return ParseNumber(text, id, label);
}

CheckedCrcFields CheckCrcFields(const CrcFieldTexts& fields) {
    // Every emptiness check comes before any parse.
    const std::string width_text = FieldText(fields.width, IDC_CM_WIDTH, "cm_width");
    CheckedCrcFields out;
    out.poly_text = FieldText(fields.poly, IDC_CM_POLY, "cm_poly");
    out.init_text = FieldText(fields.init, IDC_CM_INIT, "cm_init");
    out.xorout_text = FieldText(fields.xorout, IDC_CM_XOROUT, "cm_xorot");

    out.width = FieldNumber(width_text, IDC_CM_WIDTH, "cm_width");
    out.poly = FieldNumber(out.poly_text, IDC_CM_POLY, "cm_poly");
    out.init = FieldNumber(out.init_text, IDC_CM_INIT, "cm_init");
    out.xorout = FieldNumber(out.xorout_text, IDC_CM_XOROUT, "cm_xorot");

    if (out.width < 8 || out.width > 64) throw CCtlException("cm_width", " must be in range [8...64]", IDC_CM_WIDTH);
    if (out.poly > WidthMask(static_cast<unsigned>(out.width)))
        throw CCtlException("cm_poly", " exceeds CRC width", IDC_CM_POLY);
    if (out.poly == 0) throw CCtlException("cm_poly", " should not be 0", IDC_CM_POLY);
    return out;
}

bool IsFieldFit(int id, const std::string& raw) {
    uint64_t low = 0;
    uint64_t high = ~uint64_t{0};
    switch (id) {
    case IDC_CM_WIDTH: low = 8; high = 64; break;
    case IDC_CM_POLY: low = 1; break;
    case IDC_CM_INIT:
    case IDC_CM_XOROUT: break;
    default: return true;
    }
    try {
        const uint64_t value = FieldNumber(FieldText(raw, id, ""), id, "");
        return value >= low && value <= high;
    } catch (...) {
        return false;
    }
}

int MatchPreset(const CrcFieldTexts& fields) {
    try {
        const uint64_t width = FieldNumber(FieldText(fields.width, IDC_CM_WIDTH, "cm_width"), IDC_CM_WIDTH, "cm_width");
        if (width < 8 || width > 64) return -1;
        const uint64_t poly = FieldNumber(FieldText(fields.poly, IDC_CM_POLY, "cm_poly"), IDC_CM_POLY, "cm_poly");
        const uint64_t init = FieldNumber(FieldText(fields.init, IDC_CM_INIT, "cm_init"), IDC_CM_INIT, "cm_init");
        const uint64_t xorout =
            FieldNumber(FieldText(fields.xorout, IDC_CM_XOROUT, "cm_xorot"), IDC_CM_XOROUT, "cm_xorot");
        return FindPreset(width, poly, init, fields.refin, fields.refout, xorout);
    } catch (...) {
        // A field that cannot be read matches no preset.
        return -1;
    }
}

uint64_t CrcResidue(unsigned width, uint64_t poly, bool refin, bool refout, uint64_t xorout) {
    // The register started from xorout and fed `width` zero bits, in the
    // unreflected form; the reflections put it into the engine's own form.
    const uint64_t mask = WidthMask(width);
    const uint64_t top = uint64_t{1} << (width - 1);
    uint64_t reg = (refout ? Reflect(xorout, static_cast<int>(width)) : xorout) & mask;
    for (unsigned i = 0; i < width; ++i) reg = ((reg & top) ? (reg << 1) ^ poly : reg << 1) & mask;
    return refin ? Reflect(reg, static_cast<int>(width)) : reg;
}

CSettings CrcSettings(unsigned width, const std::string& poly, const std::string& init, bool refin, bool refout,
                      const std::string& xorout) {
    CSettings settings = CSettings::Defaults();
    settings.CmWidth = width;
    settings.CmPoly = poly;
    settings.CmInit = init;
    settings.CmRefIn = refin;
    settings.CmRefOut = refout;
    settings.CmXorOut = xorout;
    return settings;
}

std::unique_ptr<CHasher> CreateCrcHasher(unsigned width, const std::string& poly, const std::string& init,
                                         bool refin, bool refout, const std::string& xorout) {
    return CreateHasher(kCRCT, CrcSettings(width, poly, init, refin, refout, xorout));
}

std::vector<std::string> CheckTipLines(const CrcFieldTexts& fields) {
    CheckedCrcFields checked;
    try {
        checked = CheckCrcFields(fields);
    } catch (const CCtlException& e) {
        return {e.what()};
    }
    const auto width = static_cast<unsigned>(checked.width);
    std::unique_ptr<CHasher> engine = CreateCrcHasher(width, checked.poly_text, checked.init_text, fields.refin,
                                                      fields.refout, checked.xorout_text);
    engine->Update(kCheckInput, sizeof(kCheckInput) - 1);
    engine->Finish();
    std::vector<std::string> lines{
        "check: " + engine->GetResult(),
        "residue: " + CrcValueToText(width, CrcResidue(width, checked.poly & WidthMask(width), fields.refin,
                                                        fields.refout, checked.xorout & WidthMask(width))),
    };
    const int row = MatchPreset(fields);
    if (row >= 0) lines.push_back(PresetListText(CrcPresets[row]));
    return lines;
}
