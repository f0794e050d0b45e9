// Test support: runs a step in a forked child, so that limits or a dropped privilege apply to
// that step only. Returns the child's exit code, or -1 when it did not exit normally.
#pragma once

#include <cerrno>
#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

inline constexpr int kNobodyId = 65534;
inline constexpr int kDropFailed = 99;

inline int RunInChild(const std::function<int()>& step) {
    const pid_t pid = fork();
    if (pid < 0) {
        return -1;
    }
    if (pid == 0) {
        _exit(step());
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The step runs as the unprivileged user nobody (65534) when the test runs as root: root
// ignores file permissions, so a permission fault would prove nothing otherwise.
inline int RunAsNobody(const std::function<int()>& step) {
    return RunInChild([&] {
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setresgid(kNobodyId, kNobodyId, kNobodyId) != 0 ||
             setresuid(kNobodyId, kNobodyId, kNobodyId) != 0)) {
            return kDropFailed;
        }
        return step();
    });
}
