/*
 * Decodes the hex digest in the build's identity into 32 bytes, or gives a sentence saying why it
 * can't.
 */
#include "launcher/model/build_reference.h"

#include <cstring>

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool refuse(const char** why, const char* sentence) {
    if (why) *why = sentence;
    return false;
}

}  // namespace

bool launcher_build_sha256(const BuildIdentity& identity, uint8_t out[32], const char** why) {
    const char* text = identity.content_sha256;
    if (!text || !text[0])
        return refuse(why, "This build was made without a game image, so there is no ROM to verify against.");
    if (std::strlen(text) != 64) return refuse(why, "The build's reference digest is not a SHA-256.");
    // Two digits make a byte, high one first: "3f" gives 3 << 4 | 15 = 63. A bad digit midway
    // leaves out partly written, so use it only after true.
    for (int i = 0; i < 32; ++i) {
        const int high = hex_value(text[2 * i]);
        const int low = hex_value(text[2 * i + 1]);
        if (high < 0 || low < 0) return refuse(why, "The build's reference digest is not a SHA-256.");
        out[i] = uint8_t(high << 4 | low);
    }
    if (why) *why = "";
    return true;
}
