// The value scanner suites, natively (sanitizers).
#include "value_scan_suites.h"
