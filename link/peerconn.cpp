// SPDX-License-Identifier: GPL-3.0-or-later
// The connection to the peer: its entry points, the link's start, and what
// its parts share (peerint.h).
#include "peerconn.h"

#include "linkstate.h"
#include "peerdata.h"
#include "peerdial.h"
#include "peerhandshake.h"
#include "peerheartbeat.h"
#include "peerint.h"
#include "peerlisten.h"

#include <cctype>
#include <unistd.h>
#include <vector>

// Every part's, so held here (peerint.h says what each is for).
PeerHandler peerOwner;
PeerSetup peerSetup;
LinkKeys peerKeys;

namespace {
// The configured address is no address at all: trying it again gives the
// same, so a client does not.
bool addressIllegal = false;
} // namespace

std::string peer_addressAndPort(uint32_t addr, uint16_t port) { return net_dotted(addr) + " port " + std::to_string(port); }

void peer_logNumber(const std::string &text, long value) { peerOwner.log(text + std::to_string(value)); }

void peer_endWatch(int fd)
{
    if (fd >= 0)
        peerOwner.watch(fd, 0);
}

void peer_watchFor(int fd, SecureStep step)
{
    peerOwner.watch(fd, step == SECURE_WANTS_WRITE ? PEER_WATCH_WRITE : PEER_WATCH_READ);
}

void peer_closeSocket(int *fd)
{
    if (*fd < 0)
        return;
    peer_endWatch(*fd);
    if (!peerdata_release(fd))
        net_close(fd);
}

namespace {

bool lookupFailed(NetLookup result, int code)
{
    switch (result) {
    case NET_FOUND: return false;
    case NET_HOST_NOT_FOUND: peerOwner.log("\r\nError: Host not found"); break;
    case NET_NO_DATA: peerOwner.log("\r\nError: No data record found"); break;
    case NET_FAILED:
        peerOwner.log("\r\nFunction failed with error: " + std::to_string(code) + " (" + net_lookupReason(code) + ")");
        break;
    }
    return true;
}

// Reads the keys afresh and says in the connect log what of them is in
// force; false when a keys file is there but cannot be used, which stops
// the link rather than let it go plain.
bool loadKeys()
{
    std::vector<KeysProblem> problems;
    std::string error;
    const bool usable = keys_load(peerSetup.keysPath, &peerKeys, &problems, &error);
    for (const KeysProblem &p : problems)
        peerOwner.log("\r\nKeys file line " + std::to_string(p.line) + " ignored: " + p.text);
    if (!usable) {
        peerOwner.log("\r\nKeys file " + peerSetup.keysPath + " refused: " + error + ". No link.");
        return false;
    }
    if (peerKeys.inUse && peerSetup.server)
        peer_logNumber("\r\nSecure link: only clients with a key are accepted; keys: ",
                       static_cast<long>(peerKeys.keys.size()));
    else if (peerKeys.inUse)
        peerOwner.log("\r\nSecure link with the key " + peerKeys.keys.front().name);
    return true;
}

int startLink()
{
    NetHost host;
    if (!peer_findAddress(&host))
        return 0;
    peerOwner.log("\r\nOfficial name: " + host.officialName);
    peerOwner.log("\r\nIP: " + net_dotted(host.addr));
    uint32_t addr = host.addr;
    if (peerSetup.server && !peerSetup.fixedAddress && net_isLoopback(addr)) {
        // Peers could not reach a server on its loopback address.
        addr = 0;
        peerOwner.log("\r\n" + host.officialName + " is a loopback address: listening on every interface (0.0.0.0)");
    }
    const int fd = peer_openSocket();
    if (fd < 0)
        return 0;
    return peerSetup.server ? peerlisten_start(fd, addr, peerSetup.port) : peerdial_start(fd, addr, peerSetup.port);
}

} // namespace

bool peer_findAddress(NetHost *host)
{
    int code = 0;
    if (peerSetup.server && !peerSetup.fixedAddress) {
        char name[128];
        if (gethostname(name, sizeof name) != 0) {
            peer_logNumber("\r\ngethostname: ", -1);
            return false;
        }
        name[sizeof name - 1] = 0;
        const NetLookup found = net_lookupName(name, host, &code);
        return !lookupFailed(found, code);
    }
    const std::string &text = peerSetup.address;
    addressIllegal = false;
    if (!text.empty() && std::isalpha(static_cast<unsigned char>(text[0]))) {
        // The code is read only after the lookup has set it.
        const NetLookup found = net_lookupName(text, host, &code);
        return !lookupFailed(found, code);
    }
    uint32_t addr;
    if (!net_parseDotted(text, &addr)) {
        peerOwner.log("\r\nThe IPv4 address entered is not legal");
        addressIllegal = true;
        return false;
    }
    net_lookupAddress(addr, host);
    return true;
}

int peer_openSocket()
{
    int err = 0;
    const int fd = net_socket(&err);
    if (fd < 0)
        peer_logNumber("\r\nError at socket(): ", err);
    return fd;
}

int peer_start(const PeerSetup &how, const PeerHandler &handler)
{
    peerSetup = how;
    peerOwner = handler;
    peerdial_reset();
    peerlisten_reset();
    peerOwner.log("\r\nInitializing winsock ");
    peerOwner.log(peerSetup.server ? "Server..." : "Client...");
    if (!loadKeys())
        return 0;
    if (startLink())
        return 1;
    return !addressIllegal && peerdial_retryLater() ? 1 : 0;
}

void peer_onSocket(int fd)
{
    if (fd < 0)
        return;
    if (!peerlisten_onSocket(fd) && !peerdial_onSocket(fd) && !peerhandshake_onSocket(fd))
        peerdata_onSocket(fd);
}

void peer_heartbeat(PeerSilence rule)
{
    const auto now = PeerClock::now();
    peerlisten_tick();
    peerhandshake_tick(now);
    peerdial_tick(now);
    peerheartbeat_tick(rule, now);
}

bool peer_isUp() { return g_Connected || g_NetPending || peerlisten_holds() || peerdial_holds(); }

void peer_close()
{
    link_setPending(0);
    link_setConnected(0);
    peerhandshake_endAll();
    peerlisten_close();
    peerdial_close();
    peerdata_close();
}
