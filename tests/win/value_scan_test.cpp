// The value scanner suites under Wine (the i686 loop).
#include "value_scan_suites.h"
