#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

// What one run of the command-line converter ended with and printed.
struct Outcome {
    int status = -1;  // the exit status; -1 when a signal ended it or it was killed for hanging
    std::string out, err;
};

// Starts the program with stdin from /dev/null (no terminal), stdout on the descriptor `out`
// and stderr into the given file (or /dev/null where the path is empty); returns the child's
// process id.
inline pid_t StartProgramOn(const std::vector<std::string>& args, int out, const std::filesystem::path& err) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int e =
            err.empty() ? ::open("/dev/null", O_WRONLY) : ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0), ::dup2(out, 1), ::dup2(e, 2);
        std::vector<char*> argv{const_cast<char*>(PHOTERRA_CLI_PROGRAM)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(PHOTERRA_CLI_PROGRAM, argv.data());
        ::_exit(127);
    }
    return pid;
}

// The same with stdout into the given file, or /dev/null where the path is empty.
inline pid_t StartProgram(const std::vector<std::string>& args, const std::filesystem::path& out = {},
                          const std::filesystem::path& err = {}) {
    const int o = out.empty() ? ::open("/dev/null", O_WRONLY) : ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid = StartProgramOn(args, o, err);
    ::close(o);
    return pid;
}

// The child's wait status; one still running after `limit` is killed (a hang fails its test
// rather than the whole suite's time limit) and reported as ended by SIGKILL.
inline int WaitWithin(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status;
}

inline Outcome Collect(int status, const std::filesystem::path& out, const std::filesystem::path& err) {
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testing_support::ReadFile(out),
            testing_support::ReadFile(err)};
}

// Runs the program to its end (killed after `limit`) and collects what it prints into files of
// the scratch folder.
inline Outcome RunProgram(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                          std::chrono::seconds limit = std::chrono::seconds(120)) {
    const std::filesystem::path out = scratch / "stdout", err = scratch / "stderr";
    return Collect(WaitWithin(StartProgram(args, out, err), limit), out, err);
}
