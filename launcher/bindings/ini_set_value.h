// The launcher's one writer of a single INI value: it edits the file line by
// line, so that comments, unknown sections and the host's own order survive.
#pragma once

// Sets key = value in [section] of the file at path (a null value is empty).
// Sections and keys compare without case; a live entry is replaced first,
// else a commented-out "# key = ..." line, else the entry goes after the
// section's last non-blank line. A missing section is appended, a missing
// file created. A file that exists but cannot be read is left untouched.
// False when nothing could be written.
bool binds_ini_set_value(const char* path, const char* section, const char* key, const char* value);
