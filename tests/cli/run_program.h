#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

// What one run of the command-line converter ended with and printed.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Starts the program with stdin from /dev/null (no terminal) and stdout and stderr into the
// given files, or /dev/null where a path is empty; returns the child's process id.
inline pid_t StartProgram(const std::vector<std::string>& args, const std::filesystem::path& out = {},
                          const std::filesystem::path& err = {}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const auto open = [](const std::filesystem::path& path) {
            return path.empty() ? ::open("/dev/null", O_WRONLY)
                                : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        };
        const int in = ::open("/dev/null", O_RDONLY);
        const int o = open(out);
        const int e = open(err);
        ::dup2(in, 0), ::dup2(o, 1), ::dup2(e, 2);
        std::vector<char*> argv{const_cast<char*>(PHOTERRA_CLI_PROGRAM)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(PHOTERRA_CLI_PROGRAM, argv.data());
        ::_exit(127);
    }
    return pid;
}

// Runs the program to its end and collects what it prints into files of the scratch folder.
inline Outcome RunProgram(const std::vector<std::string>& args, const std::filesystem::path& scratch) {
    const std::filesystem::path out = scratch / "stdout", err = scratch / "stderr";
    int status = 0;
    ::waitpid(StartProgram(args, out, err), &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testing_support::ReadFile(out),
            testing_support::ReadFile(err)};
}
