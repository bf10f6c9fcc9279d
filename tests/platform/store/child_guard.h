#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform::test {

/// A forked child, killed and reaped if a check fails before the test does so itself.
struct ChildGuard {
    pid_t pid;
    ~ChildGuard() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

}  // namespace platform::test
