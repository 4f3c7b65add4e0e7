// The shared engine suites, with the digests served by Windows CNG.
#include "hasher_suites.h"
