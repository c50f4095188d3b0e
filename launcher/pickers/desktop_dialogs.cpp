/*
 * Asks for files and folders by running zenity or kdialog as a child process and reading the path
 * it prints. The native entry points check the caller's buffer and let run_preferred choose the
 * program; the dialog builders assemble its arguments, and pui_run_picker_command spawns it,
 * collects its output and judges its exit. The int results share one meaning: 1 is a path in the
 * buffer, 0 is an answer without a path, such as a cancel, and -1 is no usable answer, which lets
 * the next program be tried. Calls block until the dialog ends or the shared timeout passes.
 */
#include "launcher/pickers/desktop_dialogs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/pickers/message_box.h"

extern char** environ;

namespace {

// The variables through which the launcher's own loader, toolkit plug-in,
// interpreter and AppImage settings would reach the dialog program.
constexpr const char* scrubbed_variables[] = {
    "LD_LIBRARY_PATH", "LD_PRELOAD", "LD_AUDIT",                                       // dynamic loader
    "GTK_PATH", "GTK_EXE_PREFIX", "GTK_DATA_PREFIX", "GTK_IM_MODULE_FILE",             // GTK, GDK, GIO
    "GDK_PIXBUF_MODULE_FILE", "GDK_PIXBUF_MODULEDIR", "GIO_MODULE_DIR", "GSETTINGS_SCHEMA_DIR",
    "GST_PLUGIN_SYSTEM_PATH", "GST_PLUGIN_SYSTEM_PATH_1_0", "GST_PLUGIN_PATH",         // GStreamer
    "QT_PLUGIN_PATH", "QML2_IMPORT_PATH", "QML_IMPORT_PATH",                           // Qt and QML
    "FONTCONFIG_FILE", "FONTCONFIG_PATH",                                              // fontconfig
    "PYTHONHOME", "PYTHONPATH", "PERLLIB", "PERL5LIB",                                 // interpreters
    "APPDIR", "APPIMAGE", "ARGV0", "OWD",                                              // AppImage runtime
    "PLINTH_HOST_LD_LIBRARY_PATH",                                                     // the launcher's own
};
// A missing comma would silently join two neighbouring literals into one name and leave both
// variables in place; the count catches that. Change it together with the list.
static_assert(sizeof scrubbed_variables / sizeof scrubbed_variables[0] == 28);

// The caps on what is kept of the child's standard output and standard error. Output that fills
// its cap without a line end may have been cut, which pui_run_picker_command checks before it
// accepts a path.
constexpr size_t kept_output = 4095;
constexpr size_t kept_errors = 511;
// Ten minutes, since the time runs while the user is browsing, not just while the program starts.
constexpr int default_timeout_ms = 10 * 60 * 1000;
int picker_timeout_ms = default_timeout_ms;

// The one placeholder is filled with the buffer size less the terminator.
const char too_long_message[] =
    "The chosen path is too long for the launcher (more than %zu bytes). Please choose a file or folder "
    "with a shorter path.";
const char wrong_type_message[] =
    "That file type is not allowed for this picker.\nPlease choose a file matching the filter (for "
    "PlayStation discs, select the .cue sheet).";

// Matches whole names only: the '=' must follow directly, so GST_PLUGIN_SYSTEM_PATH does not cover
// GST_PLUGIN_SYSTEM_PATH_1_0 and both are listed. When strncmp finds equality, entry has at least
// that many characters, so reading entry[length] stays inside the string.
bool scrubbed(const char* entry) {
    for (const char* name : scrubbed_variables) {
        const size_t length = std::strlen(name);
        if (std::strncmp(entry, name, length) == 0 && entry[length] == '=') return true;
    }
    return false;
}

// The launcher's environment without the scrubbed variables, and the
// host's own library path as the child's LD_LIBRARY_PATH when one is given.
std::vector<std::string> dialog_environment() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry)
        if (!scrubbed(*entry)) entries.emplace_back(*entry);
    // Read from the launcher's own environment, because the copy has just dropped it. The
    // launcher's LD_LIBRARY_PATH was dropped too, so the child gets at most the one pushed here.
    const char* host_path = std::getenv("PLINTH_HOST_LD_LIBRARY_PATH");
    if (host_path && *host_path) entries.push_back(std::string("LD_LIBRARY_PATH=") + host_path);
    return entries;
}

// Writes one line to stderr. The detail is the child's own error text or the system's reason, and
// its separator appears only when there is one.
void report_problem(const char* program, const char* problem, const std::string& detail) {
    std::fprintf(stderr, "[launcher] file picker: %s %s; falling back to the built-in browser%s%s\n",
                 program ? program : "(picker)", problem, detail.empty() ? "" : " \xE2\x80\x94 ", detail.c_str());
    std::fflush(stderr);
}

struct ChildOutput {
    std::string out;
    std::string errors;
    bool timed_out = false;
};

// Appends only what still fits: with 4000 bytes held and a cap of 4095, a block of 1024 adds 95
// and later blocks add nothing. The count must be positive, as it is converted to an unsigned
// size.
void keep(std::string& into, const char* bytes, ssize_t count, size_t cap) {
    if (into.size() < cap) into.append(bytes, std::min(size_t(count), cap - into.size()));
}

// Reads both pipes to their ends, dropping what is past the caps so the
// child never blocks on a full pipe; gives up at the deadline.
void read_child(int out_fd, int err_fd, ChildOutput& output) {
    // One deadline covers the whole dialog, however often poll wakes. The steady clock keeps a
    // change of the system time from shortening or stretching it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(picker_timeout_ms);
    // poll ignores a negative descriptor, so a finished pipe is marked by setting its fd to -1,
    // and the loop ends when both are.
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    char buffer[1024];
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            output.timed_out = true;
            return;
        }
        // Waits only for the time left. If it expires, ready is 0, no events are set, and the next
        // round reports the timeout.
        const int ready = poll(fds, 2, int(left.count()));
        if (ready < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (int i = 0; i < 2; ++i) {
            // POLLHUP counts as readable because a closed write end may be reported without
            // POLLIN. Data still in the pipe is read first; only then does read return 0.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLERR | POLLHUP))) continue;
            const ssize_t count = read(fds[i].fd, buffer, sizeof buffer);
            // Each round takes at most one buffer from each pipe, so neither stream starves the
            // other. Interrupted reads are tried again in the next round.
            if (count > 0) keep(i == 0 ? output.out : output.errors, buffer, count, i == 0 ? kept_output : kept_errors);
            else if (count == 0 || (errno != EAGAIN && errno != EINTR)) fds[i].fd = -1;
        }
    }
}

std::string trimmed_end(std::string text) {
    while (!text.empty() && std::strchr("\t\n\r ", text.back())) text.pop_back();
    return text;
}

// A null title and an empty one both give the fallback.
std::string default_title(const char* title, const char* fallback) {
    return title && *title ? title : fallback;
}

bool has_patterns(const char* const* patterns, int count) { return patterns && count > 0; }

// The extension of the path's last component from its last '.', or "".
std::string file_extension(const char* path) {
    // The folders are cut off first, so a dot in one of them does not count: "/games/v1.2/disc"
    // gives "", and "/games/disc.v2.cue" gives ".cue".
    const char* name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    const char* dot = std::strrchr(name, '.');
    return dot ? dot : "";
}

bool same_ignoring_case(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Checks the path a dialog returned against the caller's patterns. "*" and "*.*" accept
// everything, even a name without a dot.
bool extension_accepted(const char* path, const char* const* patterns, int count) {
    const std::string extension = file_extension(path);
    for (int i = 0; i < count; ++i) {
        const char* pattern = patterns[i];
        if (!pattern || !*pattern) continue;
        if (std::strcmp(pattern, "*") == 0 || std::strcmp(pattern, "*.*") == 0) return true;
        // The '*' is skipped, so "*.cue" is compared as ".cue" and accepts "disc.CUE". The test
        // for a third character rules out a bare "*.".
        if (pattern[0] == '*' && pattern[1] == '.' && pattern[2] && !extension.empty() &&
            same_ignoring_case(extension, pattern + 1))
            return true;
    }
    return false;
}

using Runner = int (*)(const void* args, char* out, size_t out_size, bool kdialog);

// kdialog first on a KDE-like desktop that has it, else zenity first; the
// first answer other than -1 counts.
int run_preferred(const void* args, char* out, size_t out_size, Runner run) {
    // The arguments travel as an untyped pointer because a plain function pointer cannot carry
    // captured values; each runner casts them back to the type its caller passed.
    const bool kde = pui_desktop_is_kde_like() != 0;
    const bool has_kdialog = pui_find_on_path("kdialog") != 0;
    const bool has_zenity = pui_find_on_path("zenity") != 0;
    const bool kdialog_first = kde && has_kdialog;
    // A KDE-like desktop with kdialog gives {true, false}; every other case gives {false, true}. A
    // KDE-like desktop without kdialog therefore goes to zenity.
    const bool order[2] = {kdialog_first, !kdialog_first};  // false: zenity, true: kdialog
    for (bool kdialog : order) {
        if (!(kdialog ? has_kdialog : has_zenity)) continue;
        const int result = run(args, out, out_size, kdialog);
        // A cancel is 0 and stops here; going on would show the user a second dialog right after
        // closing the first. Only -1 moves on to the other program.
        if (result != -1) return result;
    }
    return -1;
}

// Borrowed pointers that have to last only for the one blocking call.
struct FileArgs {
    const char* title;
    const char* const* patterns;
    int count;
    const char* label;
};

// A null or empty start means the current folder.
struct FolderArgs {
    const char* title;
    const char* start;
};

void clear(char* out, size_t out_size) {
    if (out && out_size > 0) out[0] = '\0';
}

// An argument as the fixed buffer of its size holds it (size - 1 bytes).
std::string fitted(const std::string& text, size_t buffer_size) { return text.substr(0, buffer_size - 1); }

// The argument sizes of the dialogs' command lines.
constexpr size_t filter_size = 768, zenity_title_size = 640, kdialog_title_size = 512, zenity_folder_size = 4200,
                 kdialog_folder_size = 4096;

// For the label Discs with *.cue and *.bin this gives "--file-filter=Discs | *.cue *.bin". Without
// patterns the joined part is "*".
std::string zenity_filter(const char* const* patterns, int count, const char* label) {
    char joined[256];
    pui_join_picker_patterns(joined, patterns, count);
    if (label && *label) return fitted(std::string("--file-filter=") + label + " | " + joined, filter_size);
    return fitted(std::string("--file-filter=") + joined, filter_size);
}

std::string kdialog_filter(const char* const* patterns, int count, const char* label) {
    char joined[256];
    pui_join_picker_patterns(joined, patterns, count);
    if (label && *label) return fitted(std::string(joined) + " | " + label, filter_size);
    return fitted(joined, filter_size);
}

// The pointers borrow the strings in arguments, which outlive the call because it returns only
// after the child has ended. The closing null is what marks the end of the list for the spawn.
int run_arguments(const std::vector<std::string>& arguments, char* out, size_t out_size) {
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    return pui_run_picker_command(argv.data(), out, out_size);
}

// Shared by open and save requests. Each argument is its own list element and no shell is
// involved, so spaces and quotes in titles or labels need no escaping.
int file_dialog(const FileArgs& a, bool save, bool kdialog, char* out, size_t out_size) {
    const std::string title = default_title(a.title, save ? "Save file" : "Select file");
    if (kdialog)
        return run_arguments({"kdialog", save ? "--getsavefilename" : "--getopenfilename", ".",
                              kdialog_filter(a.patterns, a.count, a.label), "--title", fitted(title, kdialog_title_size)},
                             out, out_size);
    std::vector<std::string> arguments = {"zenity", "--file-selection"};
    if (save) {
        arguments.push_back("--save");
        arguments.push_back("--confirm-overwrite");
    }
    // The size includes the "--title=" prefix: of the 639 bytes kept, 8 are the prefix and 631
    // remain for the title.
    arguments.push_back(fitted("--title=" + title, zenity_title_size));
    arguments.push_back(zenity_filter(a.patterns, a.count, a.label));
    // Added only when the caller gave no patterns; with patterns, the dialog offers just the
    // caller's filter.
    if (!has_patterns(a.patterns, a.count)) arguments.push_back("--file-filter=All files | *");
    return run_arguments(arguments, out, out_size);
}

int folder_dialog(const FolderArgs& a, bool kdialog, char* out, size_t out_size) {
    const std::string title = default_title(a.title, "Select folder");
    const char* start = a.start && *a.start ? a.start : ".";
    if (kdialog)
        return run_arguments({"kdialog", "--getexistingdirectory", fitted(start, kdialog_folder_size), "--title",
                              fitted(title, kdialog_title_size)},
                             out, out_size);
    // The slash after the start makes zenity open inside that folder: /roms becomes
    // "--filename=/roms/", and no start becomes "--filename=./".
    return run_arguments({"zenity", "--file-selection", "--directory", fitted("--title=" + title, zenity_title_size),
                          fitted(std::string("--filename=") + start + "/", zenity_folder_size)},
                         out, out_size);
}

// Fixed arguments with no filter to honour, so any file can be chosen and no extension is checked
// afterwards.
int game_file_dialog(bool kdialog, char* out, size_t out_size) {
    if (kdialog) return run_arguments({"kdialog", "--getopenfilename", ".", "*", "--title", "Select game file"}, out, out_size);
    return run_arguments({"zenity", "--file-selection", "--title=Select game file", "--file-filter=*",
                          "--file-filter=All files | *"},
                         out, out_size);
}

// Unset, empty, "0" and "false" are off. The comparison is exact, so any other text, "FALSE"
// included, is on.
bool switched_on(const char* value) {
    return value && *value && std::strcmp(value, "0") != 0 && std::strcmp(value, "false") != 0;
}

}  // namespace

// Zero or a negative value restores the default. The value is shared by all pickers, and
// read_child turns it into a deadline when it starts reading.
void pui_set_picker_timeout_ms(int milliseconds) {
    picker_timeout_ms = milliseconds > 0 ? milliseconds : default_timeout_ms;
}

int pui_find_on_path(const char* program) {
    const char* path = std::getenv("PATH");
    if (!path || !program || !*program) return 0;
    char copy[4096];
    // strtok_r writes terminators into the text it splits, so it works on a copy and leaves the
    // process's own PATH intact.
    std::snprintf(copy, sizeof copy, "%s", path);
    char* save = nullptr;
    for (char* piece = strtok_r(copy, ":", &save); piece; piece = strtok_r(nullptr, ":", &save)) {
        char candidate[512];
        const int length = std::snprintf(candidate, sizeof candidate, "%s/%s", piece, program);
        // A candidate that would not fit is skipped rather than tested cut, since the shortened
        // text could name a different file.
        if (length < 0 || size_t(length) >= sizeof candidate) continue;
        if (access(candidate, X_OK) == 0) return 1;
    }
    return 0;
}

int pui_native_picker_available() { return pui_find_on_path("zenity") || pui_find_on_path("kdialog") ? 1 : 0; }

// XDG_CURRENT_DESKTOP is read only when XDG_SESSION_DESKTOP is unset or empty. The words are
// searched for anywhere in the lowered text, so "plasmawayland" and "KDE" both count.
int pui_desktop_is_kde_like() {
    const char* desktop = std::getenv("XDG_SESSION_DESKTOP");
    if (!desktop || !*desktop) desktop = std::getenv("XDG_CURRENT_DESKTOP");
    if (!desktop || !*desktop) return 0;
    std::string lowered(desktop);
    for (char& c : lowered) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* word : {"kde", "plasma", "lxqt"})
        if (lowered.find(word) != std::string::npos) return 1;
    return 0;
}

// The buffer must hold 256 bytes, as both filter builders provide. Null and empty patterns are
// skipped without a stray space: "*.cue", "", "*.bin" gives "*.cue *.bin".
void pui_join_picker_patterns(char* out, const char* const* patterns, int count) {
    constexpr size_t size = 256;
    size_t used = 0;
    out[0] = '\0';
    for (int i = 0; patterns && i < count; ++i) {
        const char* pattern = patterns[i];
        if (!pattern || !*pattern) continue;
        const int written = std::snprintf(out + used, size - used, "%s%s", used ? " " : "", pattern);
        if (written < 0 || used + size_t(written) >= size - 1) break;
        used += size_t(written);
    }
    // A null list or one without usable patterns turns into a filter that shows everything.
    if (out[0] == '\0') std::snprintf(out, size, "*");
}

// The buffer is emptied first, so it holds no stale path on any result but 1. Failures are
// reported on stderr and return -1; the caller decides what to try next.
int pui_run_picker_command(const char* const* argv, char* out, size_t out_size) {
    clear(out, out_size);
    const char* program = argv && argv[0] ? argv[0] : nullptr;
    if (!program) {
        report_problem(program, "could not be started", "");
        return -1;
    }
    int out_pipe[2], err_pipe[2];
    // Close-on-exec keeps the pipe ends out of other programs the launcher may start meanwhile; a
    // stray copy of a write end would hold back end of file.
    if (pipe2(out_pipe, O_CLOEXEC) != 0) {
        report_problem(program, "could not be piped", std::strerror(errno));
        return -1;
    }
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        report_problem(program, "could not be piped", std::strerror(errno));
        close(out_pipe[0]);
        close(out_pipe[1]);
        return -1;
    }
    const int all_fds[4] = {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]};
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    bool prepared = posix_spawn_file_actions_init(&actions) == 0;
    if (prepared && posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        prepared = false;
    }
    if (!prepared) {
        for (int fd : all_fds) close(fd);
        report_problem(program, "could not be prepared", "");
        return -1;
    }
    // The copies made on 1 and 2 do not inherit close-on-exec, so they survive into the dialog
    // while the original descriptors do not.
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    // Nothing else the launcher holds open (sockets, files) reaches the dialog.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // Its own process group, so that a hung dialog goes with its children.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Zero makes the child the leader of a new group whose id is its own pid, which the kill on
    // timeout relies on.
    posix_spawnattr_setpgroup(&attributes, 0);

    // envp points into these strings, so the vector must stay alive and unchanged until the spawn
    // has returned.
    std::vector<std::string> environment = dialog_environment();
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t child = 0;
    // Looks the program up on PATH and returns the error number itself instead of setting errno,
    // hence strerror(spawned) below.
    const int spawned = posix_spawnp(&child, program, &actions, &attributes, const_cast<char* const*>(argv),
                                     envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent's copies of the write ends must go before reading starts: while one is open the
    // pipes never reach end of file, and read_child would run to its deadline.
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (spawned != 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        report_problem(program, "could not be started", std::strerror(spawned));
        return -1;
    }

    ChildOutput output;
    read_child(out_pipe[0], err_pipe[0], output);
    close(out_pipe[0]);
    close(err_pipe[0]);
    // The negative pid addresses the whole process group. It comes before waitpid, while the
    // unreaped child still keeps its pid from being reused.
    if (output.timed_out) kill(-child, SIGKILL);

    int status = 0;
    // Collects the exit status and leaves no zombie behind; a wait interrupted by a signal is
    // simply repeated.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            report_problem(program, "could not be waited on", std::strerror(errno));
            return -1;
        }
    }
    const std::string detail = trimmed_end(output.errors);
    // Tested before the signal case, because the SIGKILL sent above would otherwise be reported as
    // the dialog's own death. The time is shown in whole seconds, 600 for the default.
    if (output.timed_out) {
        char problem[64];
        std::snprintf(problem, sizeof problem, "did not answer within %d s", picker_timeout_ms / 1000);
        report_problem(program, problem, detail);
        return -1;
    }
    if (WIFSIGNALED(status)) {
        char problem[64];
        std::snprintf(problem, sizeof problem, "was killed by signal %d", WTERMSIG(status));
        report_problem(program, problem, detail);
        return -1;
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Both programs exit with 1 when the user cancels. That is an answer, so nothing is logged and
    // no other picker is tried.
    if (code == 1) return 0;
    if (code != 0) {
        char problem[64];
        std::snprintf(problem, sizeof problem, "exited %d", code);
        report_problem(program, problem, detail);
        return -1;
    }
    // Only the first line counts. Without a line end the search gives npos and substr takes the
    // whole output.
    const size_t line_end = output.out.find_first_of("\r\n");
    const std::string path = output.out.substr(0, line_end);
    if (path.empty()) {
        report_problem(program, "exited 0 without printing a path", detail);
        return -1;
    }
    // A path that does not fit would be delivered cut, naming another
    // file or folder: refuse it rather than hand on the wrong path.
    const bool whole_line_kept = line_end != std::string::npos || output.out.size() < kept_output;
    if (out && out_size > 0 && (path.size() > out_size - 1 || !whole_line_kept)) {
        char message[256];
        std::snprintf(message, sizeof message, too_long_message, out_size - 1);
        tinyfd_messageBox("File picker", message, "ok", "warning", 1);
        // The user has been told, so this counts as an answer; -1 would bring up a second dialog
        // on top of the message.
        return 0;
    }
    if (out && out_size > 0) std::snprintf(out, out_size, "%s", path.c_str());
    return 1;
}

// The entry points named after a program run just that one. They neither fall back to the other
// nor check the extension of the result.
int pui_zenity_open_file(const char* title, const char* const* patterns, int count, const char* label, char* out,
                         size_t out_size) {
    return file_dialog({title, patterns, count, label}, false, false, out, out_size);
}
int pui_kdialog_open_file(const char* title, const char* const* patterns, int count, const char* label, char* out,
                          size_t out_size) {
    return file_dialog({title, patterns, count, label}, false, true, out, out_size);
}
int pui_zenity_save_file(const char* title, const char* const* patterns, int count, const char* label, char* out,
                         size_t out_size) {
    return file_dialog({title, patterns, count, label}, true, false, out, out_size);
}
int pui_kdialog_save_file(const char* title, const char* const* patterns, int count, const char* label, char* out,
                          size_t out_size) {
    return file_dialog({title, patterns, count, label}, true, true, out, out_size);
}
int pui_zenity_pick_folder(const char* title, const char* start_folder, char* out, size_t out_size) {
    return folder_dialog({title, start_folder}, false, out, out_size);
}
int pui_kdialog_pick_folder(const char* title, const char* start_folder, char* out, size_t out_size) {
    return folder_dialog({title, start_folder}, true, out, out_size);
}
int pui_zenity_open_game_file(char* out, size_t out_size) { return game_file_dialog(false, out, out_size); }
int pui_kdialog_open_game_file(char* out, size_t out_size) { return game_file_dialog(true, out, out_size); }

int pui_native_open_file(const char* title, const char* const* patterns, int count, const char* label, char* out,
                         size_t out_size) {
    // Without room for a path there is nothing to deliver, so no dialog is shown.
    if (!out || out_size == 0) return -1;
    clear(out, out_size);
    const FileArgs args{title, patterns, count, label};
    const int result = run_preferred(&args, out, out_size, [](const void* a, char* o, size_t s, bool k) {
        return file_dialog(*static_cast<const FileArgs*>(a), false, k, o, s);
    });
    // The extension is checked only for a chosen path and only when the caller gave patterns; a
    // cancel or failure passes through unchanged.
    if (result != 1 || !has_patterns(patterns, count) || extension_accepted(out, patterns, count)) return result;
    tinyfd_messageBox(default_title(title, "Select file").c_str(), wrong_type_message, "ok", "warning", 1);
    // The refused path is wiped, so a caller that looks only at the buffer does not pick it up.
    // The result is 0, as for a cancel.
    clear(out, out_size);
    return 0;
}

// Like the other _ok variants, folds cancel and failure into false; callers that need to fall back
// on -1 must use the int version.
bool pui_native_open_file_ok(const char* title, const char* const* patterns, int count, const char* label,
                             char* out, size_t out_size) {
    return pui_native_open_file(title, patterns, count, label, out, out_size) == 1;
}

// The name is returned as the dialog gave it: no extension is checked or added.
int pui_native_save_file(const char* title, const char* const* patterns, int count, const char* label, char* out,
                         size_t out_size) {
    if (!out || out_size == 0) return -1;
    clear(out, out_size);
    const FileArgs args{title, patterns, count, label};
    return run_preferred(&args, out, out_size, [](const void* a, char* o, size_t s, bool k) {
        return file_dialog(*static_cast<const FileArgs*>(a), true, k, o, s);
    });
}

bool pui_native_save_file_ok(const char* title, const char* const* patterns, int count, const char* label,
                             char* out, size_t out_size) {
    return pui_native_save_file(title, patterns, count, label, out, out_size) == 1;
}

// A null or empty start folder is replaced by "." when the arguments are built.
int pui_native_pick_folder(const char* title, const char* start_folder, char* out, size_t out_size) {
    if (!out || out_size == 0) return -1;
    clear(out, out_size);
    const FolderArgs args{title, start_folder};
    return run_preferred(&args, out, out_size, [](const void* a, char* o, size_t s, bool k) {
        return folder_dialog(*static_cast<const FolderArgs*>(a), k, o, s);
    });
}

int pui_native_pick_folder_default(const char* title, char* out, size_t out_size) {
    return pui_native_pick_folder(title, nullptr, out, out_size);
}

bool pui_native_pick_folder_ok(const char* title, char* out, size_t out_size) {
    return pui_native_pick_folder(title, nullptr, out, out_size) == 1;
}

bool pui_native_pick_game_file_ok(char* out, size_t out_size) {
    if (!out || out_size == 0) return false;
    clear(out, out_size);
    // No arguments are needed, so null is passed and the runner ignores it.
    return run_preferred(nullptr, out, out_size, [](const void*, char* o, size_t s, bool k) {
               return game_file_dialog(k, o, s);
           }) == 1;
}

// Returns 0 when the switch is off and 1 once the test has run, whatever its outcome. With a
// dialog program installed it opens a real dialog and waits for the answer.
int pui_picker_selftest() {
    if (!switched_on(std::getenv("PLINTH_UI_PICKER_SELFTEST"))) return 0;
    const int available = pui_native_picker_available();
    char path[4096] = "";
    const int result = available ? pui_native_open_file("Select game file", nullptr, 0, nullptr, path, sizeof path) : -1;
    std::printf("[picker-selftest] native_available=%d\n", available);
    std::printf("[picker-selftest] result=%d path=[%s]\n", result, path);
    // Only -1 calls for the built-in browser; a cancel prints "no".
    std::printf("[picker-selftest] builtin_fallback=%s\n", result == -1 ? "yes" : "no");
    std::fflush(stdout);
    return 1;
}
