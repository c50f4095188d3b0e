// Opening a folder goes through the desktop's URL opener, which takes a
// file URL, not a path.
#pragma once

#include <string>

// True with the percent-encoded file URL of an existing folder in url;
// false with a sentence in message otherwise (no folder, a missing path, a
// file that is not a folder). Both outputs are emptied first; never throws.
bool resolve_folder_for_open(const char* folder, std::string& url, std::string& message);

// The file URL of a path: lexically normalised, prefixed for an absolute,
// a network ("//host") or a relative path, and every byte outside the
// unreserved set percent-encoded (a drive letter's colon is kept).
std::string folder_to_file_url(const std::string& path);
