// SPDX-License-Identifier: GPL-3.0-or-later
// A client's connection to the server, its handshake and its tries.
#include "peerdial.h"

#include "linkstate.h"
#include "peerdata.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// A client's waits between tries, in heartbeat ticks: 2 s at first, doubled
// after each failure, at most a minute.
constexpr int RETRY_FIRST_TICKS = 1;
constexpr int RETRY_MOST_TICKS = 30;

int sock = -1;                    // the connection to the server (the data socket once linked)
bool connecting = false;          // sock's connection is under way
SecureSession *session = nullptr; // sock's session while its handshake is under way
PeerClock::time_point deadline;   // ...and when that fails
std::string serverName;           // "a.b.c.d port N" of the server, for the journal
int retryTicks = 0;               // heartbeat ticks until the next try; 0: none due
int retryWait = 0;                // the wait before the try after that, in ticks
int tries = 0;                    // connection attempts since the client last linked

// Closes the connection, and the handshake under way on it.
void closeSocket()
{
    secure_end(session);
    session = nullptr;
    peer_closeSocket(&sock);
}

// A connect log line with the system's reason for a failed connection.
void logConnectFailure(int err) { peerOwner.log("\r\nFailed to connect: " + std::string(std::strerror(err))); }

// Starts the connection on sock: 1 when it is made or under way.
int connectToServer(uint32_t addr, uint16_t port)
{
    // The socket becomes writable when the connection is made or has failed.
    peerOwner.watch(sock, PEER_WATCH_WRITE);
    serverName = peer_addressAndPort(addr, port);
    const int rc = net_connect(sock, addr, port);
    if (rc != 0 && rc != EINPROGRESS) {
        logConnectFailure(rc);
        closeSocket();
        return 0;
    }
    connecting = true;
    link_setPending(1);
    if (rc == EINPROGRESS)
        peerOwner.state(PEER_WAITING);
    return 1;
}

bool openSocket()
{
    sock = peer_openSocket();
    return sock >= 0;
}

void tryAgain()
{
    peerOwner.log("\r\nConnect to Server, try " + std::to_string(++tries));
    NetHost host;
    if (!peer_findAddress(&host) || !openSocket() || !connectToServer(host.addr, peerSetup.port))
        peerdial_retryLater();
}

// The heartbeat tick counts down to the next try.
void retryTick()
{
    if (retryTicks == 0)
        return;
    if (--retryTicks == 0)
        tryAgain();
    else
        peerOwner.retryIn(static_cast<int>(retryTicks * PEER_HEARTBEAT.count()));
}

// The connection could not be made, or its handshake failed.
void connectFailed(const std::string &why)
{
    peerOwner.state(PEER_CONNECT_FAILED);
    peerOwner.log("\r\nFailed to connect: " + why);
    closeSocket();
    peerdial_retryLater();
}

// The connection is made (and secure, with its session).
void linked(SecureSession *secure)
{
    tries = 1;
    retryWait = RETRY_FIRST_TICKS;
    const std::string key = secure ? secure_keyName(secure) : "";
    peerOwner.log("\r\n--------------End Connect Log------------\r\n");
    peerOwner.journal("Connected: " + serverName + (secure ? ", key " + key : ""));
    peerdata_begin(sock, secure, serverName);
    peerOwner.connected({false, serverName, key});
    peerdata_readHeld(); // what came with the end of the handshake
}

// Takes the handshake as far as the socket lets it.
void stepHandshake()
{
    std::string why;
    const SecureStep step = secure_handshake(session, &why);
    if (step == SECURE_FAILED) {
        connectFailed(why);
    } else if (step != SECURE_DONE) {
        peer_watchFor(sock, step);
    } else {
        SecureSession *secure = session;
        session = nullptr;
        linked(secure);
    }
}

void onConnect(int err)
{
    connecting = false;
    if (err != 0) {
        connectFailed(std::strerror(err));
        return;
    }
    if (!peerKeys.inUse) {
        linked(nullptr);
        return;
    }
    session = secure_client(sock, peerKeys.keys.front());
    if (!session) {
        connectFailed("no secure session could be made");
        return;
    }
    deadline = PeerClock::now() + PEER_HANDSHAKE_LIMIT;
    stepHandshake();
}

} // namespace

void peerdial_reset()
{
    tries = 1;
    retryWait = RETRY_FIRST_TICKS;
    retryTicks = 0;
}

int peerdial_start(int fd, uint32_t addr, uint16_t port)
{
    sock = fd;
    peerOwner.log("\r\nActivate Async Mode");
    peerOwner.log("\r\nConnect to Server");
    return connectToServer(addr, port);
}

bool peerdial_retryLater()
{
    if (peerSetup.server)
        return false;
    retryTicks = retryWait;
    const int seconds = static_cast<int>(retryWait * PEER_HEARTBEAT.count());
    peerOwner.log("\r\nTrying again in " + std::to_string(seconds) + " s");
    peerOwner.retryIn(seconds);
    retryWait = std::min(retryWait * 2, RETRY_MOST_TICKS);
    link_setPending(1);
    return true;
}

bool peerdial_onSocket(int fd)
{
    if (fd != sock)
        return false;
    if (connecting)
        onConnect(net_connectResult(sock));
    else if (session)
        stepHandshake();
    else
        return false;
    return true;
}

void peerdial_tick(PeerClock::time_point now)
{
    retryTick();
    if (session && now >= deadline)
        connectFailed("no answer to the handshake within 5 s (a plain server, or one too busy)");
}

void peerdial_linkLost()
{
    closeSocket();
    peerdial_retryLater();
}

bool peerdial_holds() { return sock >= 0; }

void peerdial_close()
{
    closeSocket();
    connecting = false;
    retryTicks = 0;
}
