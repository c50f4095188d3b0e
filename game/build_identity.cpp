// The game build writes game_build_identity.inc into its generated include
// folder (the translator computes the values from the user's cartridge image
// with header_metadata_hash and cart_prg_hash); without it this is the
// default build, which accepts any supported image.
#include "runtime/build_identity.h"

#if __has_include("game_build_identity.inc")
#include "game_build_identity.inc"
#else
namespace {
constexpr BuildIdentity game_build_identity = {0, 0, 0, 0, "", "", "", "", "", ""};
}
#endif

const BuildIdentity& build_identity() { return game_build_identity; }
bool build_checks_identity() { return game_build_identity.program_name && game_build_identity.program_name[0]; }
