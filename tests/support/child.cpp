// SPDX-License-Identifier: GPL-3.0-or-later
// Programs started by tests.
#include "child.h"
#include "eventually.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts a program with its input and output on pipes, reads its output as lines against a
// deadline, and ends and reaps it. child_start fills pid and the two descriptors; -1 in any of
// them means gone, which the other functions check before use. child_readLine is the one place
// output is read: child_waitLine and child_wait go through it, so lines they pass over are still
// kept in lines.
extern char **environ;

bool child_start(Child *c, const std::vector<std::string> &argv, const std::vector<std::string> &extraEnv,
                 const std::string &errPath, ChildInput input)
{
    int inPipe[2], outPipe[2];
    if (pipe2(inPipe, O_CLOEXEC) != 0)
        return false;
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        close(inPipe[0]);
        close(inPipe[1]);
        return false;
    }
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e)
        env.emplace_back(*e);
    for (const std::string &x : extraEnv) {
        // The name keeps its '=', so "PATH=" does not also match "PATHS=x".
        const std::string name = x.substr(0, x.find('=') + 1);
        std::erase_if(env, [&](const std::string &old) { return old.rfind(name, 0) == 0; });
        env.push_back(x);
    }
    // These pointers reach into argv and env, so neither may change before execve. Building them
    // ahead of fork leaves the new process only system calls to make.
    std::vector<char *> args, envp;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        if (input == CHILD_INPUT_PIPE)
            dup2(inPipe[0], 0);
        else
            close(0);
        // dup2 leaves close-on-exec off on the copy, so descriptors 0 and 1 survive execve while
        // the pipe's own descriptors close.
        dup2(outPipe[1], 1);
        if (!errPath.empty()) {
            int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err >= 0)
                dup2(err, 2);
        }
        execve(args[0], args.data(), envp.data());
        // A program that cannot be run shows up as exit status 127 from child_wait, not as a
        // failed start. _exit skips the exit handlers and stdio buffers copied from the test.
        _exit(127);
    }
    close(inPipe[0]);
    // While the parent held this write end, reading the output would never reach its end.
    close(outPipe[1]);
    if (pid < 0 || input == CHILD_INPUT_CLOSED)
        close(inPipe[1]);
    if (pid < 0) {
        close(outPipe[0]);
        return false;
    }
    c->pid = pid;
    c->in = input == CHILD_INPUT_PIPE ? inPipe[1] : -1;
    c->out = outPipe[0];
    return true;
}

void child_write(Child *c, const std::string &text)
{
    size_t done = 0;
    while (c->in >= 0 && done < text.size()) {
        ssize_t n = write(c->in, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

void child_closeInput(Child *c)
{
    if (c->in >= 0)
        close(c->in);
    c->in = -1;
}

bool child_readLine(Child *c, std::string *line, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        size_t nl = c->pending.find('\n');
        if (nl != std::string::npos) {
            *line = c->pending.substr(0, nl);
            c->pending.erase(0, nl + 1);
            c->lines.push_back(*line);
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || c->out < 0)
            return false;
        pollfd p{c->out, POLLIN, 0};
        // A timeout or an interrupted poll goes round again, where the time check decides.
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        char buf[4096];
        ssize_t n = read(c->out, buf, sizeof buf);
        // At the end of output, a last piece without a newline stays in pending and is not
        // returned as a line.
        if (n <= 0) {
            close(c->out);
            c->out = -1;
            return false;
        }
        c->pending.append(buf, static_cast<size_t>(n));
    }
}

bool child_waitLine(Child *c, const std::string &wanted, int timeoutMs, bool prefix)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string line;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        // With no time left, a zero timeout still returns lines already waiting in pending.
        if (!child_readLine(c, &line, static_cast<int>(std::max<long>(left, 0))))
            return false;
        if (prefix ? line.rfind(wanted, 0) == 0 : line == wanted)
            return true;
    }
}

int child_wait(Child *c, int timeoutMs)
{
    if (c->pid < 0)
        return -1;
    int status = 0;
    // Keep reading its output meanwhile, so a full pipe cannot stop it from
    // ending.
    const bool ended = eventually(
        [&] {
            std::string line;
            child_readLine(c, &line, 5);
            return waitpid(c->pid, &status, WNOHANG) == c->pid;
        },
        timeoutMs);
    if (!ended) {
        child_stop(c);
        return -1;
    }
    // The process is reaped and its number may be reused, so child_stop must no longer signal it.
    c->pid = -1;
    child_closeInput(c);
    // What it wrote last is still in the pipe: read up to its end.
    std::string line;
    while (child_readLine(c, &line, 1000)) {
    }
    // A child ended by SIGTERM (15) gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void child_stop(Child *c)
{
    if (c->pid > 0) {
        kill(c->pid, SIGTERM);
        if (!eventually([&] { return waitpid(c->pid, nullptr, WNOHANG) == c->pid; }, 1000)) {
            kill(c->pid, SIGKILL);
            // SIGKILL cannot be caught, so this wait may block without a limit.
            waitpid(c->pid, nullptr, 0);
        }
        c->pid = -1;
    }
    child_closeInput(c);
    if (c->out >= 0)
        close(c->out);
    c->out = -1;
}

std::string programPath(const std::string &name) { return std::string(VANTREL_BIN_DIR) + "/" + name; }
