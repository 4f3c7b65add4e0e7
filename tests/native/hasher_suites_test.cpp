// The shared engine suites, with the digests served by the Nettle-backed layer.
#include "hasher_suites.h"
