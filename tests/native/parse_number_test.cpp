#include "parse_number_suite.h"
