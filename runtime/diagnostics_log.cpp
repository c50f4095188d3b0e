/*
 * Creates a new log file for a session and sends terminal output there while it is open. The state
 * sits in one static record, diag, whose non-null stream marks an open log, so diag_log does
 * nothing before opening or after closing. diag_open makes the file, captures the two standard
 * streams and installs the SIGABRT handler; diag_close undoes these steps before the file itself
 * is closed. diag_wrap_mod_catalog has to run before the launcher can reach the two wrappers,
 * since they forward to the provider it stores.
 */
#include "runtime/diagnostics_log.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t path_capacity = 4096;  // every path at most 4095 bytes
constexpr uint64_t heartbeat_interval = 300;

struct DiagnosticsLog {
    FILE* stream;
    int descriptor;          // for the signal handler; -1 when none
    int saved_stdout;        // duplicates kept for restoring; -1 when not captured
    int saved_stderr;
    bool stderr_captured;
    bool requested;
    bool at_exit_registered;
    bool exit_recorded;
    // Goes into the file name, so two sessions that one process opens within the same second get
    // different names. Failed attempts count too.
    uint32_t session_count;
    uint64_t last_frame, last_cycles;
    uint16_t last_pc;
    struct sigaction previous_abort;
    const PlinthLauncherCModProvider* provider;  // the launcher's own record
    PlinthLauncherCModProvider wrapped;          // the copy handed back
};

DiagnosticsLog diag = {nullptr, -1, -1, -1, false, false, false, false, 0, 0, 0, 0, {}, nullptr, {}};

// volatile so that the handler sees the value the main flow last stored.
volatile sig_atomic_t abort_descriptor = -1;

// A signal handler may call just async-signal-safe functions, hence write and _exit instead of
// stdio. _exit skips diag_at_exit, so no stop line follows; SIGABRT is 6 on Linux, which gives
// exit status 134.
void diag_abort_handler(int signal_number) {
    const int fd = abort_descriptor;
    if (fd >= 0) {
        static const char line[] = "[diagnostics] CRASH signal=SIGABRT\n";
        ssize_t ignored = write(fd, line, sizeof line - 1);
        (void)ignored;
    }
    _exit(128 + signal_number);
}

// The folder of the program: APPIMAGE when it is an absolute path, else the
// target of /proc/self/exe.
bool program_folder(char* out, size_t capacity) {
    char executable[path_capacity];
    const char* appimage = std::getenv("APPIMAGE");
    if (appimage && appimage[0] == '/' && std::strlen(appimage) < path_capacity) {
        std::snprintf(executable, sizeof executable, "%s", appimage);
    } else {
        // readlink adds no terminator, so one byte is held back for it.
        const ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
        if (length <= 0) return false;
        executable[length] = '\0';
    }
    char* slash = std::strrchr(executable, '/');
    if (!slash) return false;
    *slash = '\0';
    // A truncated path counts as failure. For a program directly under the root, such as /tool,
    // cutting at the slash leaves an empty text, and the folder becomes "/".
    return std::snprintf(out, capacity, "%s", executable[0] ? executable : "/") < int(capacity);
}

// A non-empty variable is taken as it stands, so a relative one depends on the working directory.
bool log_folder(char* out, size_t capacity) {
    const char* configured = std::getenv("CORVANE_DIAGNOSTICS_DIR");
    if (configured && *configured) return std::snprintf(out, capacity, "%s", configured) < int(capacity);
    char folder[path_capacity];
    if (!program_folder(folder, sizeof folder)) return false;
    return std::snprintf(out, capacity, "%s/diagnostics", folder) < int(capacity);
}

void write_line(const char* format, va_list args) {
    std::fputs("[diagnostics] ", diag.stream);
    std::vfprintf(diag.stream, format, args);
    std::fputc('\n', diag.stream);
    std::fflush(diag.stream);
}

// A stream that already goes to a file, a socket or a pipe keeps going
// there; a terminal is redirected into the log. Returns the duplicate kept
// for restoring, or -1.
int capture_stream(FILE* stream) {
    // Needs diag.descriptor to be set already, so diag_open stores it first.
    const int fd = fileno(stream);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) return -1;
    // Other character devices pass this test as terminals do, so output sent to /dev/null is
    // captured as well.
    if (S_ISREG(info.st_mode) || S_ISSOCK(info.st_mode) || S_ISFIFO(info.st_mode)) return -1;
    // Text still buffered belongs to the old destination and must leave before the descriptor
    // changes.
    std::fflush(stream);
    const int saved = dup(fd);
    if (saved < 0) return -1;
    // After dup2 both descriptors share one file offset, so captured output and log lines follow
    // each other instead of overwriting.
    if (dup2(diag.descriptor, fd) < 0) {
        close(saved);
        return -1;
    }
    setvbuf(stream, nullptr, _IONBF, 0);
    return saved;
}

// Flushing first puts pending text into the log rather than the terminal. Setting saved to -1
// makes a second call do nothing.
void restore_stream(FILE* stream, int& saved) {
    if (saved < 0) return;
    std::fflush(stream);
    dup2(saved, fileno(stream));
    close(saved);
    saved = -1;
}

void diag_close() {
    if (!diag.stream) return;
    // The figures come from the last diag_heartbeat, and the line must be written while the stream
    // is still open.
    diag_log("diagnostics stopped frame=%llu cycles=%llu pc=%04X", static_cast<unsigned long long>(diag.last_frame),
             static_cast<unsigned long long>(diag.last_cycles), diag.last_pc);
    // The old SIGABRT action returns before the descriptor is cleared and the file closed, so the
    // handler cannot write to a descriptor number that has since been reused.
    sigaction(SIGABRT, &diag.previous_abort, nullptr);
    abort_descriptor = -1;
    restore_stream(stdout, diag.saved_stdout);
    restore_stream(stderr, diag.saved_stderr);
    diag.stderr_captured = false;
    std::fclose(diag.stream);
    diag.stream = nullptr;
    diag.descriptor = -1;
}

// Registered once per process and run even if the log was closed earlier, in which case both steps
// do nothing.
void diag_at_exit() {
    if (diag.stream && !diag.exit_recorded) diag_log("process exit without recorded return code");
    diag_close();
}

// Callers check that no log is open; a second open here would lose the first stream.
bool diag_open() {
    diag.session_count += 1;
    char folder[path_capacity];
    char path[path_capacity];
    int fd = -1;
    if (log_folder(folder, sizeof folder)) {
        mkdir(folder, 0755);  // an existing folder is fine; a real failure shows at the open below
        const time_t now = std::time(nullptr);
        struct tm utc;
        gmtime_r(&now, &utc);
        const int length = std::snprintf(path, sizeof path, "%s/corvane-%04d%02d%02d-%02d%02d%02d-%ld-%u.log", folder,
                                         utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
                                         utc.tm_sec, static_cast<long>(getpid()), diag.session_count);
        // O_EXCL refuses an existing file, so an earlier log is not overwritten.
        if (length > 0 && length < int(sizeof path)) fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        else errno = ENAMETOOLONG;
    }
    if (fd < 0) {
        std::fprintf(stderr, "[diagnostics] Cannot create a session log (errno=%d)\n", errno);
        return false;
    }
    diag.stream = fdopen(fd, "w");
    if (!diag.stream) {
        std::fprintf(stderr, "[diagnostics] Cannot create a session log (errno=%d)\n", errno);
        // No stream owns the descriptor yet, so it is closed by hand; later fclose does it.
        close(fd);
        return false;
    }
    setvbuf(diag.stream, nullptr, _IONBF, 0);
    diag.descriptor = fd;
    diag.last_frame = diag.last_cycles = 0;
    diag.last_pc = 0;
    diag.exit_recorded = false;
    if (!diag.at_exit_registered) {
        diag.at_exit_registered = true;
        std::atexit(diag_at_exit);
    }
    diag.saved_stdout = capture_stream(stdout);
    diag.saved_stderr = capture_stream(stderr);
    diag.stderr_captured = diag.saved_stderr >= 0;
    diag_log("session version=%s revision=%s pointer_bits=%u time=UTC backend=cycle", "development", "unknown",
             unsigned(sizeof(void*) * 8));
    // Stored before the handler is installed, so an abort right afterwards already finds the log.
    abort_descriptor = fd;
    struct sigaction action = {};
    action.sa_handler = diag_abort_handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGABRT, &action, &diag.previous_abort);
    diag_log("POSIX pid=%ld (Windows minidumps unavailable)", static_cast<long>(getpid()));
    return true;
}

// Runs both when the catalog is wrapped and at each commit, and lists enabled features alone. The
// precisions bound how much of each text is read.
void log_mod_features() {
    const PlinthLauncherCModProvider* provider = diag.provider;
    if (!diag.stream || !provider || !provider->feature_count || !provider->feature_get) return;
    const int count = provider->feature_count(provider->user_data);
    for (int i = 0; i < count; ++i) {
        ModFeatureRecord feature = {};
        if (!provider->feature_get(provider->user_data, i, &feature) || !feature.enabled) continue;
        diag_log("enabled mod package=%.96s version=%.32s feature=%.96s", feature.package_id, feature.package_version,
                 feature.feature_id);
    }
}

// Calls go through diag.provider, the original record; going through diag.wrapped would call this
// function again. A result of 0 means failure, and the provider's error text is fetched right
// after it.
int diag_commit_wrapper(void* user, const char* target) {
    diag_open_if_requested();
    diag_log("PLAY: committing selected mods and verifying ROM");
    log_mod_features();
    const int result = diag.provider->commit(user, target);
    const char* error = "";
    if (!result && diag.provider->last_error) {
        const char* text = diag.provider->last_error(user);
        error = text ? text : "";
    }
    diag_log("PLAY commit result=%d%s%s", result, result ? "" : " error=", result ? "" : error);
    return result;
}

// The change is made first so that its result can be logged. Null names are logged as empty text
// because %s must not receive null.
int diag_feature_wrapper(void* user, const char* package, const char* feature, int enabled) {
    const int result = diag.provider->set_feature_enabled(user, package, feature, enabled);
    diag_open_if_requested();
    diag_log("launcher feature package=%s feature=%s enabled=%d result=%d", package ? package : "",
             feature ? feature : "", enabled, result);
    return result;
}

}  // namespace

void diag_log(const char* format, ...) {
    if (!diag.stream) return;
    va_list args;
    va_start(args, format);
    write_line(format, args);
    va_end(args);
}

// With stderr captured, the second print already ends up in the log, so the first is left out to
// avoid a double entry. Printing consumes the argument list, hence a fresh va_start for each.
void diag_warn(const char* format, ...) {
    va_list args;
    if (diag.stream && !diag.stderr_captured) {
        va_start(args, format);
        std::vfprintf(diag.stream, format, args);
        va_end(args);
        std::fflush(diag.stream);
    }
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fflush(stderr);
}

bool diag_log_is_open() { return diag.stream != nullptr; }

// Answers whether a log is open, including one opened by diag_open_now. After a failed opening, a
// later call tries again, because requested stays set.
bool diag_open_if_requested() {
    if (!diag.requested || diag.stream) return diag.stream != nullptr;
    return diag_open();
}

void diag_request() {
    diag.requested = true;
    if (!diag.stream && !diag_open()) return;
    diag_log("startup: entered main; initializing host");
}

// Leaves requested alone, so once this log is closed diag_open_if_requested does not reopen it by
// itself.
bool diag_open_now() { return diag.stream ? true : diag_open(); }
void diag_close_if_open() { diag_close(); }

void diag_heartbeat(uint64_t frame, uint64_t cycles, uint16_t pc) {
    if (!diag.stream) return;
    diag.last_frame = frame;
    diag.last_cycles = cycles;
    diag.last_pc = pc;
    // The position is stored on every call, but lines appear at frames 1, 300, 600 and so on.
    if (frame == 1 || frame % heartbeat_interval == 0)
        diag_log("heartbeat frame=%llu cycles=%llu pc=%04X", static_cast<unsigned long long>(frame),
                 static_cast<unsigned long long>(cycles), pc);
}

void diag_exit_code(int code) {
    if (!diag.stream) return;
    diag_log("exit code=%d frame=%llu cycles=%llu pc=%04X", code, static_cast<unsigned long long>(diag.last_frame),
             static_cast<unsigned long long>(diag.last_cycles), diag.last_pc);
    // Keeps diag_at_exit from reporting a missing return code; the log stays open until it is
    // closed separately.
    diag.exit_recorded = true;
}

// The copy is static, so a second call overwrites what an earlier returned pointer shows. The
// given provider must outlive the wrappers' use. Slots that are null stay null, so the launcher
// still sees them as absent.
const PlinthLauncherCModProvider* diag_wrap_mod_catalog(const PlinthLauncherCModProvider* provider) {
    if (!provider) return nullptr;
    diag.provider = provider;
    diag.wrapped = *provider;
    log_mod_features();
    if (provider->commit) diag.wrapped.commit = diag_commit_wrapper;
    if (provider->set_feature_enabled) diag.wrapped.set_feature_enabled = diag_feature_wrapper;
    return &diag.wrapped;
}
