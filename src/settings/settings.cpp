#include "settings/settings.h"

CSettings CurrentSettings;

CSettings CSettings::Defaults() {
    CSettings s;
    s.Algorithms = AllAlgorithmsMask;
    s.CmWidth = 32;
    s.CmPoly = "0xedb88320";
    s.CmInit = "0xffffffff";
    s.CmXorOut = "0";
    s.CmRefIn = true;
    s.CmRefOut = true;
    s.Uppercase = false;
    return s;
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
