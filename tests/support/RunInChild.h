// Test support: runs a step in a forked child, so that limits or a dropped privilege apply to
// that step only. Tests of files, the echo and the whole program call it for permission faults.
#pragma once

#include <QByteArray>

#include <cerrno>
#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

inline constexpr int kNobodyId = 65534;
inline constexpr int kDropFailed = 99;
inline constexpr int kReportLost = 98;

// Becomes the unprivileged user id (group id the same) with no extra groups, for a child that
// first did what needs root (a mount, a namespace). False when root could not be dropped.
inline bool DropToUser(int id) {
    return setgroups(0, nullptr) == 0 && setresgid(gid_t(id), gid_t(id), gid_t(id)) == 0 &&
           setresuid(uid_t(id), uid_t(id), uid_t(id)) == 0 && geteuid() != 0;
}

// The same as the user nobody/nogroup (65534).
inline bool DropToNobody() {
    return DropToUser(kNobodyId);
}

// The step's bytes in *report, read through a pipe while the child runs. The child's exit code
// is the step's result, or kReportLost when its report could not be passed back; -1 when the
// child did not exit normally.
inline int RunInChild(const std::function<int(QByteArray&)>& step, QByteArray* report) {
    int channel[2];
    if (pipe(channel) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid < 0) {
        close(channel[0]);
        close(channel[1]);
        return -1;
    }
    if (pid == 0) {
        close(channel[0]);
        QByteArray out;
        int code = step(out);
        const char* data = out.constData();
        for (qsizetype left = out.size(); left > 0;) {
            const ssize_t sent = write(channel[1], data, size_t(left));
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent <= 0) {
                code = code == 0 ? kReportLost : code;
                break;
            }
            data += sent;
            left -= sent;
        }
        _exit(code);
    }
    close(channel[1]);
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(channel[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (report)
            report->append(buffer, n);
    }
    close(channel[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Returns the child's exit code, or -1 when it did not exit normally.
inline int RunInChild(const std::function<int()>& step) {
    return RunInChild([&](QByteArray&) { return step(); }, nullptr);
}

// The step runs as nobody when the test runs as root: root ignores file permissions, so a
// permission fault would prove nothing otherwise. kDropFailed when root could not be dropped.
inline int RunAsNobody(const std::function<int(QByteArray&)>& step, QByteArray* report) {
    return RunInChild(
        [&](QByteArray& out) {
            if (geteuid() == 0 && !DropToNobody())
                return kDropFailed;
            return step(out);
        },
        report);
}

inline int RunAsNobody(const std::function<int()>& step) {
    return RunAsNobody([&](QByteArray&) { return step(); }, nullptr);
}
