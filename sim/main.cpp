// SPDX-License-Identifier: GPL-3.0-or-later
// zarnsim: a simulated Zarn keyer on a pseudo-terminal.
//
// One thread and one poll() loop: the pseudo-terminal's master side, control
// lines on standard input and on the control socket, the termination signals
// (through a signalfd), with --start-delay the program's opens of the line
// (through inotify), and the model's next timed event as the time-out.
// Nothing wakes zarnsim unless a byte, a line, a signal, an open or a keying
// event is due.
#include "control.h"
#include "ctlsocket.h"
#include "lines.h"
#include "model.h"
#include "options.h"
#include "pty.h"
#include "simclock.h"
#include "simlog.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

static SimPty simPty;            // the keyer's line
static SimOptions simOptions;    // the command line
static bool linkPlaced = false;  // --link made its link, to be removed at the end

// Sends the model's bytes to the program. Each byte is logged before it is
// written, so that whoever has seen a byte on the line finds it in the log.
static void sendToProgram(const SimOut &out)
{
    for (uint8_t byte : out) {
        log_byte(clock_now(), false, byte);
        ssize_t n;
        do
            n = write(simPty.master, &byte, 1);
        while (n < 0 && errno == EINTR);
        if (n != 1)
            log_note("line full, the byte just logged was lost");
    }
}

// Reads what the program sent; false when the line failed.
static bool receiveFromProgram()
{
    uint8_t buf[256];
    ssize_t n = read(simPty.master, buf, sizeof buf);
    if (n < 0)
        return errno == EINTR || errno == EAGAIN;
    for (ssize_t i = 0; i < n; ++i) {
        const SimTime now = clock_now();
        log_byte(now, true, buf[i]);
        const bool wasOpen = model_hostOpen();
        SimOut out;
        model_receive(buf[i], now, &out);
        sendToProgram(out);
        if (wasOpen && !model_hostOpen())
            pty_releaseExclusive(simPty);
    }
    return n > 0;
}

// With --start-delay, an open of the line by the program restarts the keyer.
// Asked on every round, before the line is read: bytes the program sent
// after its open must find the keyer restarted, even when both woke the same
// poll.
static void restartOnOpen()
{
    if (pty_takeOpens(simPty) == 0)
        return;
    SimOut out;
    model_restart(clock_now(), &out);
    sendToProgram(out);
}

static void handleControlLine(const std::string &line, int replyFd)
{
    SimOut out;
    std::string reply;
    const bool ok = ctl_execute(line, clock_now(), &out, &reply);
    sendToProgram(out);
    if (!ok) {
        log_note("bad control line: " + line);
        reply = "error: bad control line";
    }
    // Standard input's answers go to standard output, a client's to the client;
    // a bad line from standard input is only reported on standard error.
    if (!reply.empty() && (ok || replyFd != STDOUT_FILENO))
        lines_write(replyFd, reply + "\n");
}

// The ppoll() time-out until the model's next event; nullptr when none is due.
static const timespec *timeUntilNextEvent(timespec *storage)
{
    const SimTime next = model_nextEvent();
    if (next == SIM_NEVER)
        return nullptr;
    const SimTime left = std::max<SimTime>(next - clock_now(), 0);
    *storage = {static_cast<time_t>(left / 1000000), static_cast<long>(left % 1000000) * 1000};
    return storage;
}

// Sets up everything; false (with *error) when something cannot be had.
static bool startUp(std::string *error)
{
    if (!pty_open(&simPty, error))
        return false;
    if (!simOptions.linkPath.empty()) {
        if (!pty_placeLink(simOptions.linkPath, simPty.path, error))
            return false;
        linkPlaced = true;
    }
    if (!simOptions.logPath.empty() && !log_open(simOptions.logPath, error))
        return false;
    if (!simOptions.signsPath.empty() && !log_openSigns(simOptions.signsPath, error))
        return false;
    if (!simOptions.outputsPath.empty() && !log_openOutputs(simOptions.outputsPath, error))
        return false;
    // Watched only now: zarnsim's own hold of the slave is no open by the program.
    if (simOptions.startDelayMs > 0 && !pty_watchOpens(&simPty, error))
        return false;
    if (!simOptions.controlPath.empty() && !ctlsock_open(simOptions.controlPath, error))
        return false;
    model_init(simOptions);
    ctl_init(&simPty, options_modelName(simOptions));
    return true;
}

static void shutDown()
{
    if (linkPlaced)
        pty_removeLink(simOptions.linkPath, simPty.path);
    ctlsock_close();
    log_close();
    pty_close(&simPty);
}

// Runs until a termination signal; false when the line failed.
static bool runLoop(int signalFd)
{
    LineReader input{STDIN_FILENO, {}};
    for (;;) {
        // A descriptor of -1 (no input, no watch) is left out by ppoll().
        std::vector<pollfd> fds = {
            {signalFd, POLLIN, 0}, {simPty.master, POLLIN, 0}, {input.fd, POLLIN, 0}, {simPty.opens, POLLIN, 0}};
        ctlsock_addPollFds(&fds);
        timespec wait{};
        if (ppoll(fds.data(), fds.size(), timeUntilNextEvent(&wait), nullptr) < 0 && errno != EINTR) {
            log_note("poll failed");
            return false;
        }
        if (fds[0].revents)
            return true;
        restartOnOpen();
        if (fds[1].revents && !receiveFromProgram()) {
            log_note("the line failed");
            return false;
        }
        if (fds[2].revents) {
            std::vector<std::string> lines;
            if (!lines_read(&input, &lines))
                input.fd = -1; // end of input does not end the keyer
            for (const std::string &line : lines)
                handleControlLine(line, STDOUT_FILENO);
        }
        ctlsock_service(fds.data() + 4, fds.size() - 4, handleControlLine);
        SimOut out;
        model_advance(clock_now(), &out);
        sendToProgram(out);
    }
}

int main(int argc, char **argv)
{
    clock_start();
    std::string error;
    const int parsed = options_parse(argc, argv, &simOptions, &error);
    if (parsed <= 0) {
        if (parsed < 0)
            log_note(error + " (see --help)");
        return parsed < 0 ? 2 : 0;
    }
    // SIGTERM, SIGINT and SIGHUP end zarnsim cleanly through the loop;
    // a control client that goes away must not kill it.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGHUP);
    sigprocmask(SIG_BLOCK, &ending, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    const int signalFd = signalfd(-1, &ending, SFD_CLOEXEC);

    bool ok = signalFd >= 0 && startUp(&error);
    if (ok) {
        lines_write(STDOUT_FILENO, simPty.path + "\n");
        ok = runLoop(signalFd);
    } else {
        log_note(error.empty() ? "signalfd failed" : error);
    }
    shutDown();
    if (signalFd >= 0)
        close(signalFd);
    return ok ? 0 : 1;
}
