// Placeholder until the report lands.
#include "results/report.h"

CHashReport::CHashReport(const HasherList& h, const char* f, uint64_t, uint64_t)
    : hashers(h), file_name(f) {}

std::string CHashReport::Render(bool) const { return "{\\rtf1}"; }
