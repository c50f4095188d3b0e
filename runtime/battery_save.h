// Battery saves: the raw bytes of a save region in a file of their own,
// loaded once before power-on and stored once at the end of the run through
// the atomic file write, so a save file is always either the old file or the
// complete new one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

constexpr size_t save_path_capacity = 1024;

// True only when the paths name different files: two existing files by
// device and inode, otherwise by the resolved folder and name (a file or
// folder not made yet is no existing file); a path that cannot be resolved
// counts as the same file.
bool paths_differ(const char* a, const char* b);

constexpr size_t save_stem_capacity = 511;

// "<saves folder>/<ROM name without folder and last extension>.<ext>" (the
// name's first 511 characters; a leading '.' is no extension): the
// saves folder beside the program, or, when that folder cannot hold saves
// (a read-only install), icebrand/saves in the user's data folder. No folder
// is made: a run that never saves leaves no trace.
bool default_save_path(const char* rom_path, const char* extension, char out[save_path_capacity]);
// The same with the program folder given (tests).
bool default_save_path_in(const char* program_folder, const char* rom_path, const char* extension,
                          char out[save_path_capacity]);

// The whole file in a new malloc'd buffer (at least 1 byte), or null; missing
// tells a file that does not exist from one that cannot be read.
uint8_t* read_whole_file(const char* path, size_t& length, bool& missing);

bool battery_save_load(const char* path, unsigned region);
// A save file named on the command line goes into a folder that is there
// (else the run's saves would be lost at its end): false, with the line
// "cannot save to PATH: its folder does not exist", for the first that is
// not. Null paths are passed over.
bool save_folders_given_exist(std::initializer_list<const char*> paths);
// Makes every missing folder of the save path's folder.
bool save_folder_make(const char* save_path);
// make_folder_first makes the missing folders of the path (the default saves
// folder, made by the first save stored in it).
bool battery_save_store(const char* path, unsigned region, bool make_folder_first = false);

bool saves_enabled();
void set_saves_enabled(bool enabled);
