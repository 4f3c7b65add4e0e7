#include "hashers/crc_params.h"

#include "hashers/parse_number.h"
#include "settings/settings.h"

CrcParameters CrcParametersFrom(const CSettings& s) {
    CrcParameters p;
    p.width = s.CmWidth;
    p.poly = ParseNumber(s.CmPoly, -1, nullptr);
    p.xorout = ParseNumber(s.CmXorOut, -1, nullptr);
    p.init = ParseNumber(s.CmInit, -1, nullptr);
    p.refin = s.CmRefIn;
    p.refout = s.CmRefOut;
    return p;
}
