// SPDX-License-Identifier: GPL-3.0-or-later
// A secure link's two ends in one process.
#include "securepair.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Builds a client and a server session on two joined sockets and brings both through their
// handshake on one thread. securepair_open steps the two ends in turn and sleeps in poll between
// rounds; securepair_close ends the sessions before it closes their sockets.
constexpr int HANDSHAKE_WAIT_MS = 5000;

bool nonBlockingPair(int *a, int *b)
{
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
        return false;
    *a = fds[0];
    *b = fds[1];
    return true;
}

short pollEvents(SecureStep step) { return step == SECURE_WANTS_WRITE ? POLLOUT : POLLIN; }

} // namespace

bool securepair_open(SecurePair *p, std::string *why)
{
    LinkKey key;
    if (!keys_make("fuzz", &key, why) || !nonBlockingPair(&p->serverFd, &p->clientFd))
        return false;
    // The server takes the key list by address, so the list in *p is filled before the session is
    // made.
    p->keys.inUse = true;
    p->keys.keys = {key};
    p->server = secure_server(p->serverFd, &p->keys);
    p->client = secure_client(p->clientFd, key);
    if (!p->server || !p->client) {
        *why = "no session";
        return false;
    }
    SecureStep serverStep = SECURE_WANTS_READ, clientStep = SECURE_WANTS_WRITE;
    // Each end needs bytes from the other, so neither may block: one thread has to serve both. An
    // end that is done is not stepped again.
    while (serverStep != SECURE_DONE || clientStep != SECURE_DONE) {
        if (clientStep != SECURE_DONE)
            clientStep = secure_handshake(p->client, why);
        if (serverStep != SECURE_DONE)
            serverStep = secure_handshake(p->server, why);
        if (clientStep == SECURE_FAILED || serverStep == SECURE_FAILED)
            return false;
        pollfd fds[2];
        nfds_t n = 0;
        if (serverStep != SECURE_DONE)
            fds[n++] = {p->serverFd, pollEvents(serverStep), 0};
        if (clientStep != SECURE_DONE)
            fds[n++] = {p->clientFd, pollEvents(clientStep), 0};
        // When both ends finished in this round, n is 0 and the poll is skipped; it would wait out
        // the whole limit and report a stall. The limit holds for each wait, not for the handshake
        // as a whole.
        if (n > 0 && poll(fds, n, HANDSHAKE_WAIT_MS) <= 0) {
            *why = "the handshake stalled";
            return false;
        }
    }
    return true;
}

void securepair_close(SecurePair *p)
{
    secure_end(p->server);
    secure_end(p->client);
    p->server = p->client = nullptr;
    close(p->serverFd);
    close(p->clientFd);
    p->serverFd = p->clientFd = -1;
}
