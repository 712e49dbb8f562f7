// SPDX-License-Identifier: GPL-3.0-or-later
// A server's listening socket, its accepting and its client.
#include "peerlisten.h"

#include "allowlist.h"
#include "linkstate.h"
#include "peerdata.h"
#include "peerhandshake.h"
#include "peerint.h"
#include "refusals.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr int FIRST_UNPRIVILEGED_PORT = 1024;
// Connections that wait for their accept: a burst of strangers must not
// crowd out of the queue the one connection that counts.
constexpr int LISTEN_BACKLOG = 128;

int sock = -1;             // the listening socket
int client = -1;           // the connection taken as the client (the data socket while connected)
bool listening = false;    // sock listens
AllowList allowed;         // the allow list, read when the server starts listening
bool acceptShort = false;  // accept failed for want of descriptors or memory; logged once
bool acceptPaused = false; // ...and sock's watch waits for the next heartbeat tick
RefusalLog refusals;       // the refusals not logged yet, folded by address

// Reads the allow list afresh (the operator may have changed it since the
// last Open) and says in the connect log what of it is in force.
void loadAllowList()
{
    std::vector<AllowProblem> problems;
    std::string error;
    if (!allow_load(peerSetup.allowPath, &allowed, &problems, &error)) {
        peerOwner.log("\r\nAllow list " + peerSetup.allowPath + " cannot be read (" + error + "): every peer is refused");
        return;
    }
    for (const AllowProblem &p : problems)
        peerOwner.log("\r\nAllow list line " + std::to_string(p.line) + " ignored: " + p.text);
    if (allowed.inUse)
        peer_logNumber("\r\nOnly peers in the allow list are accepted; entries: ", static_cast<long>(allowed.entries.size()));
}

// An accept that failed with err and changes nothing for the next one: the
// connection that was waiting is gone (the peer gave up; accept(2) names the
// network errors that Linux reports this way), or a signal came.
bool acceptPassedOver(int err)
{
    switch (err) {
    case EAGAIN:
    case ECONNABORTED:
    case EINTR:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH: return true;
    default: return false;
    }
}

// An accept that failed for want of descriptors or memory: the connection
// still waits, and would wake the loop at once again.
bool acceptShortOf(int err) { return err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM; }

// The server stops taking connections until the next heartbeat tick, and
// says so once until a connection is taken again.
void pauseAccepting(int err)
{
    if (!acceptShort)
        peerOwner.log("\r\naccept failed: " + std::to_string(err) + " (" + std::strerror(err) + "): trying again every " +
                      std::to_string(PEER_HEARTBEAT.count()) + " s");
    acceptShort = true;
    acceptPaused = true;
    peer_endWatch(sock);
}

// A refusal's line, when one is due.
void logRefusal(const std::string &line)
{
    if (!line.empty())
        peerOwner.log(line);
}

void onAccept()
{
    // In a burst of refusals the refusal lines tell it all.
    if (!acceptShort && !refusals_busy(refusals, PeerClock::now()))
        peerOwner.log("\r\nAccepting Request....");
    uint32_t peer = 0;
    uint16_t peerPort = 0;
    int err = 0;
    const int fd = net_accept(sock, &peer, &peerPort, &err);
    if (fd < 0) {
        if (acceptShortOf(err)) {
            pauseAccepting(err);
        } else if (!acceptPassedOver(err)) {
            link_setPending(0);
            peer_logNumber("\r\naccept failed: ", err);
            peer_closeSocket(&sock);
            listening = false;
        }
        return;
    }
    acceptShort = false;
    const char *refusal = !allow_permits(allowed, peer) ? "not in the allow list"
                          : client >= 0                 ? "a client is connected already"
                                                        : nullptr;
    if (refusal) {
        peerlisten_refuse(fd, peer, refusal);
        return;
    }
    if (peerKeys.inUse)
        peerhandshake_begin(fd, peer, peerPort);
    else
        peerlisten_take(fd, peer, peerPort, nullptr);
}

} // namespace

void peerlisten_reset()
{
    acceptShort = acceptPaused = false;
    refusals = RefusalLog();
}

int peerlisten_start(int fd, uint32_t addr, uint16_t port)
{
    sock = fd;
    int err = 0;
    loadAllowList();
    peerOwner.log("\r\nbind()...");
    if (!net_bind(sock, addr, port, &err)) {
        peerOwner.log("\r\nbind() failed.");
        peerOwner.log("\r\n" + peer_addressAndPort(addr, port) + ": " + std::strerror(err));
        if (err == EACCES && port < FIRST_UNPRIVILEGED_PORT)
            peerOwner.log("\r\nPort " + std::to_string(port) + " needs root on Linux: choose a port from 1024 up in Setup.");
        net_close(&sock);
        return 0;
    }
    peerOwner.state(PEER_LISTENING);
    peerOwner.log("listen()");
    if (!net_listen(sock, LISTEN_BACKLOG, &err)) {
        peerOwner.log("\r\nlisten() failed.");
        net_close(&sock);
        return 0;
    }
    peerOwner.log("\r\nActivate Async Mode");
    peerOwner.watch(sock, PEER_WATCH_READ);
    listening = true;
    link_setPending(1);
    return 1;
}

bool peerlisten_onSocket(int fd)
{
    if (fd != sock || !listening)
        return false;
    onAccept();
    return true;
}

void peerlisten_take(int fd, uint32_t peer, uint16_t peerPort, SecureSession *secure)
{
    const std::string key = secure ? secure_keyName(secure) : "";
    peerOwner.log("\r\nClient " + net_dotted(peer) + ":" + std::to_string(peerPort) + " connected" +
                  (secure ? " with the key " + key : ""));
    client = fd;
    const std::string name = peer_addressAndPort(peer, peerPort);
    peerOwner.journal("Accepted: " + name + (secure ? ", key " + key : ""));
    peerdata_begin(client, secure, name);
    link_setPending(0);
    peerOwner.connected({true, name, key});
    peerdata_readHeld(); // what came with the end of the handshake
}

void peerlisten_refuse(int fd, uint32_t peer, const std::string &why)
{
    net_close(&fd);
    logRefusal(refusals_note(&refusals, peer, why, PeerClock::now()));
}

bool peerlisten_hasClient() { return client >= 0; }

void peerlisten_clientLeft()
{
    peer_closeSocket(&client);
    link_setPending(listening ? 1 : 0);
    if (listening)
        peerOwner.log("\r\nListening for the next client");
}

void peerlisten_tick()
{
    logRefusal(refusals_due(&refusals, PeerClock::now()));
    if (!acceptPaused)
        return;
    acceptPaused = false;
    peerOwner.watch(sock, PEER_WATCH_READ);
}

bool peerlisten_holds() { return sock >= 0 || client >= 0; }

void peerlisten_close()
{
    logRefusal(refusals_flush(&refusals));
    peer_closeSocket(&client);
    peer_closeSocket(&sock);
    listening = false;
    acceptPaused = false;
}
