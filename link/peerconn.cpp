// SPDX-License-Identifier: GPL-3.0-or-later
// The connection to the peer: set-up, socket events, heartbeat and shutdown.
#include "peerconn.h"

#include "allowlist.h"
#include "linkkeys.h"
#include "linkstate.h"
#include "netsock.h"
#include "packetstream.h"
#include "securelink.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto HEARTBEAT = std::chrono::seconds(2);
// A remote side that heard nothing for this long has lost its control point,
// and a control point whose heartbeats got no reply for this long has lost
// its remote side. Both are checked on the heartbeat's tick: the connection
// ends 6 to 8 s after the last word.
constexpr auto SILENCE_LIMIT = 3 * HEARTBEAT;
constexpr int FIRST_UNPRIVILEGED_PORT = 1024;
// An unattended client's waits between tries, in heartbeat ticks: 2 s at
// first, doubled after each failure, at most a minute.
constexpr int RETRY_FIRST_TICKS = 1;
constexpr int RETRY_MOST_TICKS = 30;
// The secure link: a handshake not done this long after its connection was
// made fails (checked on the heartbeat's tick); an address whose handshake
// failed gets its next connection no sooner than this; and at most this many
// handshakes are under way at once at a server, the oldest giving way.
constexpr auto HANDSHAKE_LIMIT = std::chrono::seconds(5);
constexpr auto FAILURE_PAUSE = std::chrono::seconds(1);
constexpr size_t HANDSHAKES_MOST = 64;

// A server's connection whose handshake is under way: not yet its client.
struct Handshake {
    int fd;
    SecureSession *session;
    uint32_t addr;
    uint16_t port;
    Clock::time_point deadline;
};

PeerHandler owner;         // the station's part, installed by peer_start
PeerSetup setup;           // where and how to link, from peer_start
int sock = -1;             // the server's listening socket, or the client's connection
int client = -1;           // the server's accepted connection
int dataFd = -1;           // the one packets go to (sock or client), owned by link/packet
bool listening = false;    // sock listens (server)
bool connecting = false;   // sock's connection is under way (client)
PacketStream rx;           // what has come of the next packet
AllowList allowed;         // the server's allow list, read when it starts listening
LinkKeys keys;             // the secure link's keys, read at the start; not in use: plain link
std::vector<Handshake> handshakes;               // a server's handshakes under way, oldest first
std::map<uint32_t, Clock::time_point> failedAt;  // the last failed handshake of each address, for a second
SecureSession *clientSession = nullptr;          // the client's session while its handshake is under way
Clock::time_point clientDeadline;                // ...and when it fails
SecureSession *dataSecure = nullptr;             // the connection's session (owned by link/packet), or null
bool acceptShort = false;  // accept failed for want of descriptors or memory; logged once
bool acceptPaused = false; // ...and sock's watch waits for the next heartbeat tick
int retryTicks = 0;        // heartbeat ticks until the client's next try; 0: none due
int retryWait = 0;         // the wait before the try after that, in ticks
int tries = 0;             // connection attempts since the client last linked
std::string peerName;      // "a.b.c.d port N" of the connection's peer, for the journal
Clock::time_point lastHeard;                 // the last packet from the peer
Clock::time_point lastReply;                 // the last heartbeat reply (or the connection's start)
std::array<Clock::time_point, 256> pingSent; // when each heartbeat counter value went out
std::array<bool, 256> pingWaiting{};         // a reply to that value is still due

std::string addressAndPort(uint32_t addr, uint16_t port) { return net_dotted(addr) + " port " + std::to_string(port); }

// A connect log line that ends in a number.
void logNumber(const std::string &text, long value) { owner.log(text + std::to_string(value)); }

void endWatch(int fd)
{
    if (fd >= 0)
        owner.watch(fd, 0);
}

// Closes one of the link's sockets; the one packets go to is closed by the
// packet sender, under its lock.
void closeLinkSocket(int *fd)
{
    if (*fd < 0)
        return;
    endWatch(*fd);
    if (*fd == dataFd) {
        link_setDataSocket(-1);
        dataFd = -1;
        dataSecure = nullptr;
        *fd = -1;
    } else {
        if (*fd == sock) {
            secure_end(clientSession);
            clientSession = nullptr;
        }
        net_close(fd);
    }
}

// ---- the link start ----

bool lookupFailed(NetLookup result, int code)
{
    switch (result) {
    case NET_FOUND: return false;
    case NET_HOST_NOT_FOUND: owner.log("\r\nError: Host not found"); break;
    case NET_NO_DATA: owner.log("\r\nError: No data record found"); break;
    case NET_FAILED:
        owner.log("\r\nFunction failed with error: " + std::to_string(code) + " (" + net_lookupReason(code) + ")");
        break;
    }
    return true;
}

// The address to bind to (server) or connect to (client), as the connect
// log shows it.
bool findAddress(NetHost *host)
{
    int code = 0;
    if (setup.server && !setup.fixedAddress) {
        char name[128];
        if (gethostname(name, sizeof name) != 0) {
            logNumber("\r\ngethostname: ", -1);
            return false;
        }
        name[sizeof name - 1] = 0;
        const NetLookup found = net_lookupName(name, host, &code);
        return !lookupFailed(found, code);
    }
    const std::string &text = setup.address;
    if (!text.empty() && std::isalpha(static_cast<unsigned char>(text[0]))) {
        // The code is read only after the lookup has set it.
        const NetLookup found = net_lookupName(text, host, &code);
        return !lookupFailed(found, code);
    }
    uint32_t addr;
    if (!net_parseDotted(text, &addr)) {
        owner.log("\r\nThe IPv4 address entered is not legal");
        return false;
    }
    net_lookupAddress(addr, host);
    return true;
}

// Reads the allow list afresh (the operator may have changed it since the
// last Open) and says in the connect log what of it is in force.
void loadAllowList()
{
    std::vector<AllowProblem> problems;
    std::string error;
    if (!allow_load(setup.allowPath, &allowed, &problems, &error)) {
        owner.log("\r\nAllow list " + setup.allowPath + " cannot be read (" + error + "): every peer is refused");
        return;
    }
    for (const AllowProblem &p : problems)
        owner.log("\r\nAllow list line " + std::to_string(p.line) + " ignored: " + p.text);
    if (allowed.inUse)
        logNumber("\r\nOnly peers in the allow list are accepted; entries: ", static_cast<long>(allowed.entries.size()));
}

// Reads the keys afresh and says in the connect log what of them is in
// force; false when a keys file is there but cannot be used, which stops
// the link rather than let it go plain.
bool loadKeys()
{
    std::vector<KeysProblem> problems;
    std::string error;
    const bool usable = keys_load(setup.keysPath, &keys, &problems, &error);
    for (const KeysProblem &p : problems)
        owner.log("\r\nKeys file line " + std::to_string(p.line) + " ignored: " + p.text);
    if (!usable) {
        owner.log("\r\nKeys file " + setup.keysPath + " refused: " + error + ". No link.");
        return false;
    }
    if (keys.inUse && setup.server)
        logNumber("\r\nSecure link: only clients with a key are accepted; keys: ", static_cast<long>(keys.keys.size()));
    else if (keys.inUse)
        owner.log("\r\nSecure link with the key " + keys.keys.front().name);
    return true;
}

int startServer(uint32_t addr, uint16_t port)
{
    int err = 0;
    loadAllowList();
    owner.log("\r\nbind()...");
    if (!net_bind(sock, addr, port, &err)) {
        owner.log("\r\nbind() failed.");
        if (err == EACCES && port < FIRST_UNPRIVILEGED_PORT)
            owner.log("\r\nPort " + std::to_string(port) + " needs root on Linux: choose a port from 1024 up in Setup.");
        net_close(&sock);
        return 0;
    }
    owner.state(PEER_LISTENING);
    owner.log("listen()");
    if (!net_listen(sock, 1, &err)) {
        owner.log("\r\nlisten() failed.");
        net_close(&sock);
        return 0;
    }
    owner.log("\r\nActivate Async Mode");
    owner.watch(sock, PEER_WATCH_READ);
    listening = true;
    link_setPending(1);
    return 1;
}

// A connect log line with the system's reason for a failed connection.
void logConnectFailure(int err) { owner.log("\r\nFailed to connect: " + std::string(std::strerror(err))); }

// Starts the connection on sock: 1 when it is made or under way.
int connectToServer(uint32_t addr, uint16_t port)
{
    // The socket becomes writable when the connection is made or has failed.
    owner.watch(sock, PEER_WATCH_WRITE);
    peerName = addressAndPort(addr, port);
    const int rc = net_connect(sock, addr, port);
    if (rc != 0 && rc != EINPROGRESS) {
        logConnectFailure(rc);
        closeLinkSocket(&sock);
        return 0;
    }
    connecting = true;
    link_setPending(1);
    if (rc == EINPROGRESS)
        owner.state(PEER_WAITING);
    return 1;
}

int startClient(uint32_t addr, uint16_t port)
{
    owner.log("\r\nActivate Async Mode");
    owner.log("\r\nConnect to Server");
    return connectToServer(addr, port);
}

// ---- an unattended client tries again ----

// The client did not link, or lost its link: unattended, it tries again
// after a wait that grows to a minute. The link stays pending meanwhile, so
// Close ends the waiting.
bool retryLater()
{
    if (!setup.keepTrying || setup.server)
        return false;
    retryTicks = retryWait;
    owner.log("\r\nTrying again in " + std::to_string(retryWait * HEARTBEAT.count()) + " s");
    retryWait = std::min(retryWait * 2, RETRY_MOST_TICKS);
    link_setPending(1);
    return true;
}

bool openSocket()
{
    int err = 0;
    sock = net_socket(&err);
    if (sock < 0)
        logNumber("\r\nError at socket(): ", err);
    return sock >= 0;
}

void tryAgain()
{
    owner.log("\r\nConnect to Server, try " + std::to_string(++tries));
    NetHost host;
    if (!findAddress(&host) || !openSocket() || !connectToServer(host.addr, setup.port))
        retryLater();
}

// The heartbeat tick counts down to the next try.
void retryTick()
{
    if (retryTicks > 0 && --retryTicks == 0)
        tryAgain();
}

// ---- a connection ----

void connectionBegins(int fd, SecureSession *secure)
{
    dataFd = fd;
    dataSecure = secure;
    link_setDataSocket(fd, secure);
    stream_reset(&rx);
    pingWaiting.fill(false);
    lastHeard = lastReply = Clock::now();
    owner.watch(fd, PEER_WATCH_READ);
    link_setConnected(1);
}

// The connection ended (the peer closed it, it failed, or it fell silent).
// The owner lets go of what the peer held before the socket closes. A
// server goes on listening for the next client.
void connectionEnded(PeerEnd why)
{
    owner.journal("Closed: " + peerName);
    link_setConnected(0);
    owner.ended(why);
    stream_reset(&rx);
    if (setup.server) {
        closeLinkSocket(&client);
        link_setPending(listening ? 1 : 0);
        if (listening)
            owner.log("\r\nListening for the next client");
    } else {
        closeLinkSocket(&sock);
        retryLater();
    }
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
        owner.log("\r\naccept failed: " + std::to_string(err) + " (" + std::strerror(err) + "): trying again every " +
                  std::to_string(HEARTBEAT.count()) + " s");
    acceptShort = true;
    acceptPaused = true;
    endWatch(sock);
}

void resumeAccepting()
{
    if (!acceptPaused)
        return;
    acceptPaused = false;
    owner.watch(sock, PEER_WATCH_READ);
}

void onSecureData();

// Closes a connection that is not taken, with a log line.
void refuse(int fd, const std::string &who, const std::string &why)
{
    net_close(&fd);
    owner.logPeerCaused("\r\nRefused " + who + ": " + why);
}

// The server's connection fd becomes its client; secure is its session
// (null on the plain link).
void takeClient(int fd, uint32_t peer, uint16_t peerPort, SecureSession *secure)
{
    const std::string key = secure ? secure_keyName(secure) : "";
    owner.log("\r\nClient " + net_dotted(peer) + ":" + std::to_string(peerPort) + " connected" +
              (secure ? " with the key " + key : ""));
    client = fd;
    peerName = addressAndPort(peer, peerPort);
    owner.journal("Accepted: " + peerName + (secure ? ", key " + key : ""));
    connectionBegins(client, secure);
    link_setPending(0);
    owner.connected({true, peerName, key});
    if (dataSecure)
        onSecureData(); // what came with the end of the handshake
}

// ---- a server's secure handshakes ----

void watchFor(int fd, SecureStep step) { owner.watch(fd, step == SECURE_WANTS_WRITE ? PEER_WATCH_WRITE : PEER_WATCH_READ); }

// Ends the handshake at index i without a client: its address waits a
// second before its next try.
void dropHandshake(size_t i, const std::string &why)
{
    Handshake h = handshakes[i];
    handshakes.erase(handshakes.begin() + static_cast<std::ptrdiff_t>(i));
    endWatch(h.fd);
    secure_end(h.session);
    failedAt[h.addr] = Clock::now();
    refuse(h.fd, addressAndPort(h.addr, h.port), why);
}

// Takes the handshake at index i as far as its socket lets it.
void stepServerHandshake(size_t i)
{
    std::string why;
    const SecureStep step = secure_handshake(handshakes[i].session, &why);
    if (step == SECURE_FAILED) {
        dropHandshake(i, why);
        return;
    }
    if (step != SECURE_DONE) {
        watchFor(handshakes[i].fd, step);
        return;
    }
    const Handshake h = handshakes[i];
    handshakes.erase(handshakes.begin() + static_cast<std::ptrdiff_t>(i));
    endWatch(h.fd);
    if (client >= 0) {
        secure_end(h.session);
        refuse(h.fd, addressAndPort(h.addr, h.port), "a client is connected already");
        return;
    }
    takeClient(h.fd, h.addr, h.port, h.session);
}

// A new connection at a server with keys: it becomes the client only once
// its handshake is done, so connections that say nothing hold no slot. An
// address whose last handshake failed within the second is refused at once.
void beginServerHandshake(int fd, uint32_t peer, uint16_t peerPort)
{
    const auto now = Clock::now();
    const auto failed = failedAt.find(peer);
    if (failed != failedAt.end() && now - failed->second < FAILURE_PAUSE) {
        refuse(fd, net_dotted(peer), "its last handshake failed less than a second ago");
        return;
    }
    SecureSession *session = secure_server(fd, &keys);
    if (!session) {
        refuse(fd, addressAndPort(peer, peerPort), "no secure session could be made");
        return;
    }
    if (handshakes.size() >= HANDSHAKES_MOST)
        dropHandshake(0, "too many handshakes under way");
    handshakes.push_back({fd, session, peer, peerPort, now + HANDSHAKE_LIMIT});
    stepServerHandshake(handshakes.size() - 1);
}

// The heartbeat tick: handshakes past their deadline fail, and failures
// older than the pause are forgotten.
void expireHandshakes(Clock::time_point now)
{
    for (size_t i = handshakes.size(); i-- > 0;)
        if (now >= handshakes[i].deadline)
            dropHandshake(i, "no handshake within 5 s");
    std::erase_if(failedAt, [&](const auto &f) { return now - f.second >= FAILURE_PAUSE; });
}

// The index of the handshake on fd, or -1.
long handshakeOn(int fd)
{
    for (size_t i = 0; i < handshakes.size(); ++i)
        if (handshakes[i].fd == fd)
            return static_cast<long>(i);
    return -1;
}

void endHandshakes()
{
    for (const Handshake &h : handshakes) {
        endWatch(h.fd);
        secure_end(h.session);
        int fd = h.fd;
        net_close(&fd);
    }
    handshakes.clear();
    failedAt.clear();
}

void onAccept()
{
    if (!acceptShort)
        owner.log("\r\nAccepting Request....");
    uint32_t peer = 0;
    uint16_t peerPort = 0;
    int err = 0;
    const int fd = net_accept(sock, &peer, &peerPort, &err);
    if (fd < 0) {
        if (acceptShortOf(err)) {
            pauseAccepting(err);
        } else if (!acceptPassedOver(err)) {
            link_setPending(0);
            logNumber("\r\naccept failed: ", err);
            closeLinkSocket(&sock);
            listening = false;
        }
        return;
    }
    acceptShort = false;
    const char *refusal = !allow_permits(allowed, peer) ? "not in the allow list"
                          : client >= 0                 ? "a client is connected already"
                                                        : nullptr;
    if (refusal) {
        refuse(fd, addressAndPort(peer, peerPort), refusal);
        return;
    }
    if (keys.inUse)
        beginServerHandshake(fd, peer, peerPort);
    else
        takeClient(fd, peer, peerPort, nullptr);
}

// The client's connection could not be made, or its handshake failed.
void connectFailed(const std::string &why)
{
    owner.state(PEER_CONNECT_FAILED);
    owner.log("\r\nFailed to connect: " + why);
    closeLinkSocket(&sock);
    retryLater();
}

// The client's connection is made (and secure, with its session).
void clientLinked(SecureSession *secure)
{
    tries = 1;
    retryWait = RETRY_FIRST_TICKS;
    const std::string key = secure ? secure_keyName(secure) : "";
    owner.log("\r\n--------------End Connect Log------------\r\n");
    owner.journal("Connected: " + peerName + (secure ? ", key " + key : ""));
    connectionBegins(sock, secure);
    owner.connected({false, peerName, key});
    if (dataSecure)
        onSecureData(); // what came with the end of the handshake
}

// Takes the client's handshake as far as the socket lets it.
void stepClientHandshake()
{
    std::string why;
    const SecureStep step = secure_handshake(clientSession, &why);
    if (step == SECURE_FAILED) {
        connectFailed(why);
    } else if (step != SECURE_DONE) {
        watchFor(sock, step);
    } else {
        SecureSession *secure = clientSession;
        clientSession = nullptr;
        clientLinked(secure);
    }
}

void onConnect(int err)
{
    connecting = false;
    if (err != 0) {
        connectFailed(std::strerror(err));
        return;
    }
    if (!keys.inUse) {
        clientLinked(nullptr);
        return;
    }
    clientSession = secure_client(sock, keys.keys.front());
    if (!clientSession) {
        connectFailed("no secure session could be made");
        return;
    }
    clientDeadline = Clock::now() + HANDSHAKE_LIMIT;
    stepClientHandshake();
}

// The heartbeat tick: a client's handshake past its deadline fails.
void expireClientHandshake(Clock::time_point now)
{
    if (clientSession && now >= clientDeadline)
        connectFailed("the server does not speak the secure link (no handshake within 5 s)");
}

// A heartbeat reply came back with counter value echo.
void pingReplied(uint8_t echo)
{
    lastReply = Clock::now();
    if (!pingWaiting[echo])
        return;
    pingWaiting[echo] = false;
    owner.roundTrip(std::chrono::duration<double, std::milli>(Clock::now() - pingSent[echo]).count());
}

// A whole packet: one with the right first byte is word from the peer.
void onPacket(const LinkPacket &pkt)
{
    if (pkt.sync == PKT_SYNC)
        lastHeard = Clock::now();
    owner.packet(pkt);
    if (pkt.sync == PKT_SYNC && pkt.cmd == PKT_PINGREPLY)
        pingReplied(pkt.p1);
}

// Data from the peer, cut into packets; the end of the stream, or a failed
// read, ends the connection.
void onData()
{
    uint8_t buf[4096];
    const ssize_t n = recv(dataFd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
        stream_feed(&rx, buf, static_cast<size_t>(n), onPacket);
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    connectionEnded(PEER_END_STREAM);
}

// Data on the secure link: every record there is, for the session may hold
// decrypted bytes that no readiness of the socket announces.
void onSecureData()
{
    uint8_t buf[4096];
    for (;;) {
        const int fd = dataFd;
        const ssize_t n = secure_recv(dataSecure, buf, sizeof buf);
        if (n == -1)
            return;
        if (n <= 0) {
            connectionEnded(PEER_END_STREAM);
            return;
        }
        stream_feed(&rx, buf, static_cast<size_t>(n), onPacket);
        if (dataFd != fd)
            return; // a packet's handling ended the connection
    }
}

int startLink()
{
    NetHost host;
    if (!findAddress(&host))
        return 0;
    owner.log("\r\nOfficial name: " + host.officialName);
    owner.log("\r\nIP: " + net_dotted(host.addr));
    uint32_t addr = host.addr;
    if (setup.server && !setup.fixedAddress && net_isLoopback(addr)) {
        // Peers could not reach a server on its loopback address.
        addr = 0;
        owner.log("\r\n" + host.officialName + " is a loopback address: listening on every interface (0.0.0.0)");
    }
    if (!openSocket())
        return 0;
    return setup.server ? startServer(addr, setup.port) : startClient(addr, setup.port);
}

// The silence rule: true when it ended the connection.
bool endedBySilence(PeerSilence rule, Clock::time_point now)
{
    if (rule == PEER_SILENCE_HEARD && now - lastHeard > SILENCE_LIMIT) {
        owner.log("\r\nNo word from the control point for 6 s: connection closed");
        connectionEnded(PEER_END_SILENT);
        return true;
    }
    if (rule == PEER_SILENCE_REPLIES && now - lastReply > SILENCE_LIMIT) {
        owner.log("\r\nNo heartbeat reply from the remote side for 6 s: connection closed");
        connectionEnded(PEER_END_SILENT);
        return true;
    }
    return false;
}

void sendHeartbeat(Clock::time_point now)
{
    const uint8_t echo = g_Echo;
    pingSent[echo] = now;
    pingWaiting[echo] = true;
    sendPacket(linkpacket_make(PKT_PING, echo));
    g_Echo = static_cast<uint8_t>(echo + 1);
}

} // namespace

int peer_start(const PeerSetup &how, const PeerHandler &handler)
{
    setup = how;
    owner = handler;
    tries = 1;
    retryWait = RETRY_FIRST_TICKS;
    retryTicks = 0;
    acceptShort = acceptPaused = false;
    owner.log("\r\nInitializing winsock ");
    owner.log(setup.server ? "Server..." : "Client...");
    if (!loadKeys())
        return 0;
    return startLink() || retryLater() ? 1 : 0;
}

void peer_onSocket(int fd)
{
    if (fd < 0)
        return;
    const long handshake = handshakeOn(fd);
    if (fd == sock && listening)
        onAccept();
    else if (fd == sock && connecting)
        onConnect(net_connectResult(sock));
    else if (fd == sock && clientSession)
        stepClientHandshake();
    else if (handshake >= 0)
        stepServerHandshake(static_cast<size_t>(handshake));
    else if (fd == dataFd && dataSecure)
        onSecureData();
    else if (fd == dataFd)
        onData();
}

void peer_heartbeat(PeerSilence rule)
{
    const auto now = Clock::now();
    resumeAccepting();
    retryTick();
    expireHandshakes(now);
    expireClientHandshake(now);
    if (!g_Connected)
        return;
    if (endedBySilence(rule, now) || rule == PEER_SILENCE_HEARD)
        return;
    sendHeartbeat(now);
}

bool peer_isUp() { return g_Connected || g_NetPending || sock >= 0 || client >= 0; }

void peer_close()
{
    link_setPending(0);
    link_setConnected(0);
    endHandshakes();
    closeLinkSocket(&client);
    closeLinkSocket(&sock);
    listening = connecting = false;
    acceptPaused = false;
    retryTicks = 0;
    stream_reset(&rx);
}
