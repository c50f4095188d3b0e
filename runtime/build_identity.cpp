/*
 * Keeps the identity in force, a default until runtime_use_build_identity replaces it. Only its
 * address is stored, so the object must outlive later reads.
 */
#include "runtime/build_identity.h"

namespace {

constexpr BuildIdentity default_identity = {0, 0, 0, 0, "", "", "", "", "", ""};
const BuildIdentity* installed = &default_identity;
bool checks = false;

}  // namespace

void runtime_use_build_identity(const BuildIdentity& identity, bool checks_identity) {
    installed = &identity;
    checks = checks_identity;
}

const BuildIdentity& runtime_build_identity() { return *installed; }
bool runtime_checks_identity() { return checks; }
