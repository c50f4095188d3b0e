// The image the game build was made from, as the launcher verifies a
// chosen ROM against it: the SHA-256 the translator wrote into the build's
// identity. The default build (no game) carries none.
#pragma once

#include <cstdint>

#include "runtime/build_identity.h"

// The identity's SHA-256 as 32 bytes; false (with a sentence in why) when
// the build carries none or the text is not 64 hex digits.
bool launcher_build_sha256(const BuildIdentity& identity, uint8_t out[32], const char** why = nullptr);
