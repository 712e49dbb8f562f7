// SPDX-License-Identifier: GPL-3.0-or-later
// The link's set-up, events, heartbeat and shutdown on the main thread.
#include "netlink.h"

#include "appstate.h"
#include "config.h"
#include "dispatcher.h"
#include "display.h"
#include "journal.h"
#include "keyer/zarnmgr.h"
#include "link/allowlist.h"
#include "link/linkstate.h"
#include "link/netsock.h"
#include "link/packetstream.h"
#include "platform/dialog.h"
#include "sendbox.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto HEARTBEAT = std::chrono::seconds(2);
// A remote side that heard nothing for this long has lost its control point.
constexpr auto SILENCE_LIMIT = 3 * HEARTBEAT;
// After the client's connection is made: its speed goes last, this much later.
constexpr auto CONNECT_SETTLE = std::chrono::milliseconds(250);
constexpr int FIRST_UNPRIVILEGED_PORT = 1024;

Dialog *window = nullptr;  // where the sockets report (the main window)
int sock = -1;             // the server's listening socket, or the client's connection
int client = -1;           // the server's accepted connection
int dataFd = -1;           // the one packets go to (sock or client), owned by link/packet
bool listening = false;    // sock listens (server)
bool connecting = false;   // sock's connection is under way (client)
PacketStream rx;           // what has come of the next packet
AllowList allowed;         // the server's allow list, read when it starts listening
std::string peerName;      // "a.b.c.d port N" of the connection's peer, for the journal
Clock::time_point lastHeard;                 // the last packet from the peer
std::array<Clock::time_point, 256> pingSent; // when each heartbeat counter value went out
std::array<bool, 256> pingWaiting{};         // a reply to that value is still due

bool isServer() { return zarnf.netCfg & NETCFG_SERVER; }

std::string addressAndPort(uint32_t addr, uint16_t port) { return net_dotted(addr) + " port " + std::to_string(port); }

// A connect log line that ends in a number.
void logNumber(const std::string &text, long value) { connectLog(text + std::to_string(value)); }

void endWatch(int fd)
{
    if (fd >= 0 && window)
        dlg_watchSocket(window, fd, 0);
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
        *fd = -1;
    } else {
        net_close(fd);
    }
}

// ---- the link start ----

bool lookupFailed(NetLookup result, int code)
{
    switch (result) {
    case NET_FOUND: return false;
    case NET_HOST_NOT_FOUND: connectLog("\r\nError: Host not found"); break;
    case NET_NO_DATA: connectLog("\r\nError: No data record found"); break;
    case NET_FAILED: logNumber("\r\nFunction failed with error: ", code); break;
    }
    return true;
}

// The address to bind to (server) or connect to (client), as the connect
// log shows it.
bool findAddress(NetHost *host)
{
    int code = 0;
    if (isServer() && !(zarnf.netCfg & NETCFG_IP_OVERRIDE)) {
        char name[128];
        if (gethostname(name, sizeof name) != 0) {
            logNumber("\r\ngethostname: ", -1);
            return false;
        }
        name[sizeof name - 1] = 0;
        return !lookupFailed(net_lookupName(name, host, &code), code);
    }
    const std::string text(zarnf.IPaddress, strnlen(zarnf.IPaddress, sizeof zarnf.IPaddress));
    if (!text.empty() && std::isalpha(static_cast<unsigned char>(text[0])))
        return !lookupFailed(net_lookupName(text, host, &code), code);
    uint32_t addr;
    if (!net_parseDotted(text, &addr)) {
        connectLog("\r\nThe IPv4 address entered is not legal");
        return false;
    }
    return !lookupFailed(net_lookupAddress(addr, host, &code), code);
}

// Reads the allow list afresh (the operator may have changed it since the
// last Open) and says in the connect log what of it is in force.
void loadAllowList()
{
    std::vector<AllowProblem> problems;
    std::string error;
    if (!allow_load(szAllowName, &allowed, &problems, &error))
        connectLog("\r\nAllow list " + szAllowName + " cannot be read (" + error + "): every peer is refused");
    for (const AllowProblem &p : problems)
        connectLog("\r\nAllow list line " + std::to_string(p.line) + " ignored: " + p.text);
    if (allowed.inUse)
        logNumber("\r\nOnly peers in the allow list are accepted; entries: ", static_cast<long>(allowed.entries.size()));
}

int startServer(uint32_t addr, uint16_t port)
{
    int err = 0;
    loadAllowList();
    connectLog("\r\nbind()...");
    if (!net_bind(sock, addr, port, &err)) {
        connectLog("\r\nbind() failed.");
        if (err == EACCES && port < FIRST_UNPRIVILEGED_PORT)
            connectLog("\r\nPort " + std::to_string(port) + " needs root on Linux: choose a port from 1024 up in Setup.");
        net_close(&sock);
        return 0;
    }
    show_network("Listening for Request....");
    connectLog("listen()");
    if (!net_listen(sock, 1, &err)) {
        connectLog("\r\nlisten() failed.");
        net_close(&sock);
        return 0;
    }
    connectLog("\r\nActivate Async Mode");
    dlg_watchSocket(window, sock, DLG_SOCK_READ);
    listening = true;
    g_NetPending = 1;
    return 1;
}

int startClient(uint32_t addr, uint16_t port)
{
    connectLog("\r\nActivate Async Mode");
    // The socket becomes writable when the connection is made or has failed.
    dlg_watchSocket(window, sock, DLG_SOCK_WRITE);
    connectLog("\r\nConnect to Server");
    peerName = addressAndPort(addr, port);
    const int rc = net_connect(sock, addr, port);
    if (rc != 0 && rc != EINPROGRESS) {
        closeLinkSocket(&sock);
        return 0;
    }
    connecting = true;
    g_NetPending = 1;
    if (rc == EINPROGRESS)
        show_network("Waiting...");
    return 1;
}

// ---- a connection ----

void connectionBegins(int fd)
{
    dataFd = fd;
    link_setDataSocket(fd);
    stream_reset(&rx);
    pingWaiting.fill(false);
    lastHeard = Clock::now();
    dlg_watchSocket(window, fd, DLG_SOCK_READ);
    link_setConnected(1);
}

// The peer may have been keying this station's keyer: its software paddles
// go up and, where it keys this keyer (a remote side, a converse peer), its
// tune key goes up and its queued text is dropped. Nothing goes on the link.
void releasePeersPresses()
{
    zarn_directkey(0);
    if (stationRole() != ROLE_CONTROLPOINT) {
        zarn_key(0);
        zarn_clearbuf();
    }
}

// The connection ended (the peer closed it, it failed, or it fell silent).
// A server goes on listening for the next client.
void connectionEnded()
{
    journal_event("Closed: " + peerName);
    show_network("Connection Closed");
    link_setConnected(0);
    releasePeersPresses();
    stream_reset(&rx);
    if (isServer()) {
        closeLinkSocket(&client);
        g_NetPending = listening ? 1 : 0;
    } else {
        closeLinkSocket(&sock);
    }
}

void onAccept()
{
    connectLog("\r\nAccepting Request....");
    uint32_t peer = 0;
    uint16_t peerPort = 0;
    int err = 0;
    const int fd = net_accept(sock, &peer, &peerPort, &err);
    if (fd < 0) {
        if (err == EAGAIN || err == EWOULDBLOCK || err == ECONNABORTED || err == EINTR)
            return; // the peer gave up before it was taken
        g_NetPending = 0;
        logNumber("\r\naccept failed: ", err);
        closeLinkSocket(&sock);
        listening = false;
        return;
    }
    const char *refusal = !allow_permits(allowed, peer) ? "not in the allow list"
                          : client >= 0                 ? "a client is connected already"
                                                        : nullptr;
    if (refusal) {
        int refused = fd;
        net_close(&refused);
        connectLog("\r\nRefused " + addressAndPort(peer, peerPort) + ": " + refusal);
        return;
    }
    client = fd;
    peerName = addressAndPort(peer, peerPort);
    journal_event("Accepted: " + peerName);
    show_network("Connected to Client.");
    connectionBegins(client);
    update_defaults();
    g_NetPending = 0;
}

void onConnect(int err)
{
    connecting = false;
    if (err != 0) {
        show_network("Failed to connect");
        closeLinkSocket(&sock);
        return;
    }
    connectLog("\r\n--------------End Connect Log------------\r\n");
    journal_event("Connected: " + peerName);
    show_network("Connected to server.");
    connectionBegins(sock);
    sendPacket(PKT_PAUSE, g_Pause, 0, nullptr);
    sendPacket(PKT_GETVERSION, 0, 0, nullptr);
    update_defaults();
    std::this_thread::sleep_for(CONNECT_SETTLE);
    if (g_potLock)
        sendPacket(PKT_WPM, g_zarnSpeedPot, 0, nullptr);
}

// Data from the peer, cut into packets; the end of the stream, or a failed
// read, ends the connection.
void onData()
{
    uint8_t buf[4096];
    const ssize_t n = recv(dataFd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
        stream_feed(&rx, buf, static_cast<size_t>(n), [](const LinkPacket &pkt) { processIPpacket(&pkt); });
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    connectionEnded();
}

} // namespace

int linkStart(Dialog *hwndDlg)
{
    window = hwndDlg;
    connectLog("\r\nInitializing winsock ");
    connectLog(isServer() ? "Server..." : "Client...");
    NetHost host;
    if (!findAddress(&host))
        return 0;
    connectLog("\r\nOfficial name: " + host.officialName);
    connectLog("\r\nIP: " + net_dotted(host.addr));
    uint32_t addr = host.addr;
    if (isServer() && !(zarnf.netCfg & NETCFG_IP_OVERRIDE) && net_isLoopback(addr)) {
        // Peers could not reach a server on its loopback address.
        addr = 0;
        connectLog("\r\n" + host.officialName + " is a loopback address: listening on every interface (0.0.0.0)");
    }
    int err = 0;
    sock = net_socket(&err);
    if (sock < 0) {
        logNumber("\r\nError at socket(): ", err);
        return 0;
    }
    const uint16_t port = static_cast<uint16_t>(zarnf.IPport & 0xFFFF);
    return isServer() ? startServer(addr, port) : startClient(addr, port);
}

void linkOnSocket(Dialog *, int fd, unsigned)
{
    if (fd < 0)
        return;
    if (fd == sock && listening)
        onAccept();
    else if (fd == sock && connecting)
        onConnect(net_connectResult(sock));
    else if (fd == dataFd)
        onData();
}

void linkHeartbeat()
{
    if (!g_Connected)
        return;
    const auto now = Clock::now();
    if (stationRole() == ROLE_REMOTESIDE) {
        if (now - lastHeard > SILENCE_LIMIT) {
            connectLog("\r\nNo word from the control point for 6 s: connection closed");
            connectionEnded();
        }
        return;
    }
    const uint8_t echo = g_Echo;
    pingSent[echo] = now;
    pingWaiting[echo] = true;
    sendPacket(PKT_PING, echo, 0, nullptr);
    g_Echo = static_cast<uint8_t>(echo + 1);
}

bool linkIsUp() { return g_Connected || g_NetPending || sock >= 0 || client >= 0; }

void linkClose(Dialog *)
{
    if (!linkIsUp())
        return;
    g_NetPending = 0;
    link_setConnected(0);
    show_network("Network Connection Closed");
    show_remoteKeyer("Remote Zarn Closed");
    closeLinkSocket(&client);
    closeLinkSocket(&sock);
    listening = connecting = false;
    stream_reset(&rx);
}

void linkExit(Dialog *)
{
    link_setConnected(0);
    closeLinkSocket(&client);
    closeLinkSocket(&sock);
    listening = connecting = false;
}

void linkPingReplied(uint8_t echo)
{
    if (!pingWaiting[echo])
        return;
    pingWaiting[echo] = false;
    show_roundTrip(std::chrono::duration<double, std::milli>(Clock::now() - pingSent[echo]).count());
}

void linkHeard() { lastHeard = Clock::now(); }
