#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

/// A forked child that tells its parent how far it got through a pipe, for tests that kill a process
/// in the middle of its work. `body` runs in the child with the pipe's writing end and never returns.
class ChildProcess {
public:
    explicit ChildProcess(const std::function<void(int tell)>& body) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            body(fds[1]);
            _exit(0);
        }
        close(fds[1]);
        read_ = fds[0];
    }
    ~ChildProcess() {
        if (pid_ > 0 && !waited_) Kill();
        if (read_ >= 0) close(read_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0 && read_ >= 0; }

    /// Reads exactly `size` bytes the child told, waiting up to `timeoutMs` for each part.
    bool Read(void* out, size_t size, int timeoutMs = 10000) {
        auto* bytes = static_cast<char*>(out);
        while (size > 0) {
            pollfd wait{read_, POLLIN, 0};
            if (poll(&wait, 1, timeoutMs) != 1) return false;
            const ssize_t n = read(read_, bytes, size);
            if (n <= 0) return false;
            bytes += n;
            size -= size_t(n);
        }
        return true;
    }

    /// Kills the child at once and waits for it; the status waitpid gave.
    int Kill() {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        waited_ = true;
        return status;
    }

private:
    pid_t pid_ = -1;
    int read_ = -1;
    bool waited_ = false;
};
