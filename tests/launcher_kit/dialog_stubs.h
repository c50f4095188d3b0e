// Stand-ins for zenity and kdialog: shell scripts written into a scratch
// folder that is put first on PATH. Each records its argument list (one
// per line) and its environment beside itself, then does what the test
// asked (print a path, exit with a code, hang).
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_folder.h"

struct DialogStubs {
    ScratchFolder folder;
    std::string saved_path;

    explicit DialogStubs(const std::string& name) : folder("kit_stubs_" + name) {
        const char* path = std::getenv("PATH");
        saved_path = path ? path : "";
        // The stubs first; the system folders after them for the tools the
        // scripts use (env, head).
        setenv("PATH", (folder.path.string() + ":/usr/bin:/bin").c_str(), 1);
        setenv("XDG_SESSION_DESKTOP", "gnome", 1);
        unsetenv("XDG_CURRENT_DESKTOP");
    }
    ~DialogStubs() { setenv("PATH", saved_path.c_str(), 1); }

    void install(const std::string& program, const std::string& action) const {
        const std::string record = folder.path.string() + "/" + program;
        const std::filesystem::path script = folder.file(
            program, "#!/bin/sh\n: > '" + record + ".argv'\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record +
                         ".argv'; done\nenv > '" + record + ".env'\n" + action + "\n");
        chmod(script.c_str(), 0755);
    }

    bool ran(const std::string& program) const { return std::filesystem::exists(folder.path / (program + ".argv")); }

    std::vector<std::string> lines(const std::string& file) const {
        std::ifstream in(folder.path / file);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    std::vector<std::string> argv(const std::string& program) const { return lines(program + ".argv"); }
    std::vector<std::string> environment(const std::string& program) const { return lines(program + ".env"); }
};
