/*
 * Forks, points the child's standard output and error at two temporary files, runs the body there,
 * and reads both files back after the child ends.
 */
#include "child_output.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t count;
    while ((count = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(count));
    return text;
}

}  // namespace

ChildOutput run_in_child(const std::function<int()>& body) {
    ChildOutput result;
    char out_name[] = "/tmp/kit_child_outXXXXXX";
    char err_name[] = "/tmp/kit_child_errXXXXXX";
    const int out_fd = mkstemp(out_name);
    const int err_fd = mkstemp(err_name);
    // Text still buffered here would be copied by the fork and written a second time by the child.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        const int code = body();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The child's copies share these file offsets, so its writes left them at the end.
    lseek(out_fd, 0, SEEK_SET);
    lseek(err_fd, 0, SEEK_SET);
    result.out = read_all(out_fd);
    result.err = read_all(err_fd);
    close(out_fd);
    close(err_fd);
    unlink(out_name);
    unlink(err_name);
    return result;
}
