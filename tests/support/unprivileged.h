#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace testing_support {

// Runs `work` without root's rights and returns what it returns. A process that is not root
// runs it itself. Root, which reads and writes through any permission, runs it in a child that
// has become the user nobody, after handing the folder tree `shared` to that user so that the
// child can reach it; the tree stays nobody's (it is a test's temporary folder).
inline std::string AsUnprivilegedUser(const std::filesystem::path& shared, const std::function<std::string()>& work) {
    if (::geteuid() != 0) return work();
    const passwd* nobody = ::getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(shared, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (::lchown(it->path().c_str(), uid, gid) != 0) return "cannot hand " + it->path().string() + " to nobody";
    if (::chown(shared.c_str(), uid, gid) != 0) return "cannot hand " + shared.string() + " to nobody";

    int ends[2];
    if (::pipe(ends) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[0]);
        const bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0;
        const std::string result = dropped ? work() : "cannot become nobody";
        ssize_t written = 0;
        while (written < static_cast<ssize_t>(result.size())) {
            const ssize_t n = ::write(ends[1], result.data() + written, result.size() - written);
            if (n <= 0) break;
            written += n;
        }
        ::_exit(0);  // no exit handlers: the parent's test state stays the parent's
    }
    ::close(ends[1]);
    std::string result;
    char buffer[256];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(n));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) return "the unprivileged run ended by signal " + std::to_string(WTERMSIG(status));
    return result;
}

}  // namespace testing_support
