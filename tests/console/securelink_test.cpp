// SPDX-License-Identifier: GPL-3.0-or-later
// The secure link end to end: vantrel-headless stations with link.keys, a
// client that nobody here wrote (openssl s_client), strangers that connect
// and say nothing, and the keys made with --new-key and in the secure link
// dialog. The linked pair's own
// behaviour over the secure link is the link tests' secure run.
#include "keyed_station.h"
#include "raw_peer.h"
#include "support/loopback.h"
#include "support/tempdir.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <regex>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string HOME_KEY = "home 8f1e6a2b0c9d4e3f7a6b5c4d3e2f1a0b9c8d7e6f5a4b3c2d1e0f9a8b7c6d5e4f";
const std::string OTHER_KEY = "home 0000000000000000000000000000000000000000000000000000000000000001";
const std::string AWAY_KEY = "away 8f1e6a2b0c9d4e3f7a6b5c4d3e2f1a0b9c8d7e6f5a4b3c2d1e0f9a8b7c6d5e4f";


// Configures and starts a station with keys ("" for none) and opens it.
void startStation(KeyedStation &s, int mode, int role, int port, const std::string &keys)
{
    s.configure([&](StationConfig &c) { linkTo(c, mode, role, port); });
    if (!keys.empty())
        writeLinkKeys(s.st.dir, keys + "\n");
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.open());
}

// Waits for a connect log line that starts with head, and gives it whole.
std::string logLine(StationProcess &st, const std::string &head, int timeoutMs = 5000)
{
    if (!child_waitLine(&st.child, "append 1001 4003 " + head, timeoutMs, true))
        return "";
    return st.child.lines.back();
}

// A remote side that serves with keys (or plain, keys ""), listening.
// A control point with home's key and no keyer of its own, started but
// not opened: its Open connects at once.
void startKeylessControlPoint(KeyedStation &cp, int port)
{
    cp.configure([&](StationConfig &c) { linkTo(c, NETCFG_CLIENT | NETCFG_NO_LOCAL_PORT, ROLE_CONTROLPOINT, port); });
    writeLinkKeys(cp.st.dir, HOME_KEY + "\n");
    ASSERT_TRUE(cp.st.start());
}

void startServer(KeyedStation &rs, int port, const std::string &keys)
{
    ASSERT_NO_FATAL_FAILURE(startStation(rs, NETCFG_SERVER, ROLE_REMOTESIDE, port, keys));
    ASSERT_TRUE(rs.st.expect(SERVER_LISTENING));
}

// ---- refusals ----

struct RefusalCase {
    const char *name;
    std::string serverKeys; // "": a plain server
    std::string clientKeys; // "": a plain client
    bool clientLinks;       // the plain client's connection is made before it is refused
    const char *clientLine; // the start of the client's connect log line that says why
    const char *clientSees; // ...and what it holds
    const char *serverSees; // the server's refusal after "Refused 127.0.0.1: " ("": none)
};

void PrintTo(const RefusalCase &r, std::ostream *os) { *os << r.name; }

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, IsLoggedAndKeysNothing)
{
    const RefusalCase &r = GetParam();
    KeyedStation rs, cp;
    const int port = freeLoopbackPort();
    ASSERT_NO_FATAL_FAILURE(startServer(rs, port, r.serverKeys));
    const size_t rsMark = rs.received().size();
    ASSERT_NO_FATAL_FAILURE(startStation(cp, NETCFG_CLIENT, ROLE_CONTROLPOINT, port, r.clientKeys));
    if (r.clientLinks) {
        EXPECT_TRUE(cp.st.expect("text 1001 4076 Connection Closed"));
    } else {
        // The secure client's handshake ends at 5 s, before the plain server
        // drops the silent client (10 to 12 s).
        EXPECT_TRUE(cp.st.expect("text 1001 4076 Failed to connect", 15000));
    }
    const std::string line = logLine(cp.st, r.clientLine);
    EXPECT_NE(line.find(r.clientSees), std::string::npos) << line;
    if (r.serverKeys.empty()) {
        EXPECT_TRUE(rs.st.expect("text 1001 4076 Connection Closed"));
    }
    if (*r.serverSees) {
        const std::string refusal = logLine(rs.st, "\\r\\nRefused 127.0.0.1: ");
        EXPECT_NE(refusal.find(r.serverSees), std::string::npos) << refusal;
    }
    // Whatever the client sent meanwhile, or tries now, keys nothing (a
    // plain server loads its own settings again when it takes the client).
    cp.st.send("key 4003 ab");
    cp.st.send("click 4009");
    const Bytes after = rs.receivedThroughFence(rsMark);
    const Bytes typed = {'A', 'B'};
    EXPECT_EQ(std::search(after.begin(), after.end(), typed.begin(), typed.end()), after.end()) << hexText(after);
    EXPECT_EQ(rs.keyerState("tune"), "0");
    EXPECT_EQ(rs.keyerState("ptt"), "0");
}

const char *const FAILED = "\\r\\nFailed to connect: ";

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    ::testing::Values(RefusalCase{"WrongKey", HOME_KEY, OTHER_KEY, false, FAILED, "key not accepted", "key not accepted"},
                      RefusalCase{"UnknownName", HOME_KEY, AWAY_KEY, false, FAILED, "key not accepted", "key not accepted"},
                      RefusalCase{"PlainClient", HOME_KEY, "", true, "\\r\\nThe server uses the secure link",
                                  "this station needs a key", "the client does not speak the secure link"},
                      RefusalCase{"PlainServer", "", HOME_KEY, false, FAILED, "the server does not speak the secure link", ""}),
    [](const auto &row) { return row.param.name; });

// ---- the secure link's rules ----

TEST(SecureServer, TenSilentStrangersDoNotHoldTheSlot)
{
    KeyedStation rs, cp;
    const int port = freeLoopbackPort();
    ASSERT_NO_FATAL_FAILURE(startServer(rs, port, HOME_KEY));
    std::vector<std::unique_ptr<RawPeer>> strangers;
    for (int i = 0; i < 10; ++i) {
        strangers.push_back(std::make_unique<RawPeer>());
        ASSERT_TRUE(strangers.back()->connectTo(port));
    }
    ASSERT_NO_FATAL_FAILURE(startStation(cp, NETCFG_CLIENT, ROLE_CONTROLPOINT, port, HOME_KEY));
    EXPECT_TRUE(cp.st.expect("text 1001 4076 Connected to server."));
    EXPECT_TRUE(cp.st.expect("text 1001 4069 Secure: home"));
    EXPECT_TRUE(rs.st.expect("text 1001 4076 Connected to Client."));
    EXPECT_TRUE(rs.st.expect("text 1001 4069 Secure: home"));
    const size_t rsMark = rs.received().size();
    cp.st.send("key 4003 ab");
    EXPECT_TRUE(rs.waitReceived({'A', 'B'}, rsMark)) << hexText(rs.received());
}

TEST(SecureServer, ASilentConnectionIsDroppedAtItsDeadline)
{
    KeyedStation rs;
    const int port = freeLoopbackPort();
    ASSERT_NO_FATAL_FAILURE(startServer(rs, port, HOME_KEY));
    RawPeer stranger;
    ASSERT_TRUE(stranger.connectTo(port));
    const std::string line = logLine(rs.st, "\\r\\nRefused 127.0.0.1: ", 10000);
    EXPECT_NE(line.find("no handshake within 5 s"), std::string::npos) << line;
    EXPECT_TRUE(stranger.endsWithin(5000));
}

// Idle connections fill every handshake slot, and more come: each new one
// takes the slot of the oldest that has sent nothing, never that of one
// whose peer has begun its handshake; the address that gave way may connect
// again at once, and the operator gets in.
TEST(SecureServer, IdleConnectionsGiveWayAndTheirAddressIsNotBarred)
{
    constexpr int SLOTS = 64;
    constexpr int PER_ADDRESS = 4;
    KeyedStation rs, cp;
    const int port = freeLoopbackPort();
    ASSERT_NO_FATAL_FAILURE(startServer(rs, port, HOME_KEY));
    // No keyer of its own: its Open connects at once, within the second
    // that would bar its address had giving way been a failure.
    ASSERT_NO_FATAL_FAILURE(startKeylessControlPoint(cp, port));

    RawPeer begun; // its peer has sent the first byte of a handshake record
    ASSERT_TRUE(begun.connectTo(port, "127.0.0.2"));
    begun.sendBytes({0x16});
    RawPeer firstIdle; // the oldest that says nothing, from the operator's address
    ASSERT_TRUE(firstIdle.connectTo(port, "127.0.0.1"));
    std::vector<std::unique_ptr<RawPeer>> idle;
    for (int i = 0; i < SLOTS - 2 + 1; ++i) { // the slots left, and one more
        const std::string source = "127.0.1." + std::to_string(1 + i / PER_ADDRESS);
        idle.push_back(std::make_unique<RawPeer>());
        ASSERT_TRUE(idle.back()->connectTo(port, source.c_str()));
    }
    EXPECT_TRUE(firstIdle.endsWithin(4000)); // it gave way to the last
    EXPECT_FALSE(begun.endsWithin(0));

    cp.st.send("click 4011");
    EXPECT_TRUE(cp.st.expect("text 1001 4076 Connected to server."));
    EXPECT_TRUE(cp.st.expect("text 1001 4069 Secure: home"));
    EXPECT_TRUE(rs.st.expect("text 1001 4076 Connected to Client."));
}

// An address whose own handshake failed is refused for a second after it;
// a secure client refused so is told that the server closed the connection
// during the handshake, not that it does not speak the secure link.
TEST(SecureServer, AnAddressWhoseHandshakeFailedWaitsASecond)
{
    KeyedStation rs, cp;
    const int port = freeLoopbackPort();
    ASSERT_NO_FATAL_FAILURE(startServer(rs, port, HOME_KEY));
    // No keyer of its own: its Open connects at once.
    ASSERT_NO_FATAL_FAILURE(startKeylessControlPoint(cp, port));
    RawPeer plain;
    ASSERT_TRUE(plain.connectTo(port, "127.0.0.1"));
    plain.sendBytes(packet(0x21, 0));
    const std::string failed = logLine(rs.st, "\\r\\nRefused 127.0.0.1: ");
    ASSERT_NE(failed.find("the client does not speak the secure link"), std::string::npos) << failed;
    cp.st.send("click 4011");
    const std::string line = logLine(cp.st, "\\r\\nFailed to connect: ");
    EXPECT_NE(line.find("the server closed the connection before the handshake was done"), std::string::npos) << line;
    // Within a second of the first refusal, the second waits for the
    // heartbeat tick's line.
    EXPECT_NE(logLine(rs.st, "\\r\\nRefused 127.0.0.1: its last handshake failed less than a second ago"), "");
}

// A secure client whose server takes the connection and says nothing gives
// up when its handshake's 5 s are over, and says what that may mean.
TEST(SecureClient, GivesUpOnAServerThatDoesNotAnswer)
{
    KeyedStation cp;
    const int port = freeLoopbackPort();
    const int listening = loopbackListener(port);
    ASSERT_GE(listening, 0);
    ASSERT_NO_FATAL_FAILURE(startStation(cp, NETCFG_CLIENT, ROLE_CONTROLPOINT, port, HOME_KEY));
    pollfd waiting{listening, POLLIN, 0};
    ASSERT_EQ(poll(&waiting, 1, 5000), 1);
    const int server = accept(listening, nullptr, nullptr);
    EXPECT_GE(server, 0);
    const std::string line = logLine(cp.st, "\\r\\nFailed to connect: ", 10000);
    EXPECT_NE(line.find("no answer to the handshake within 5 s"), std::string::npos) << line;
    close(server);
    close(listening);
}

TEST(SecureServer, KeysThatOthersMayReadStopTheLink)
{
    KeyedStation rs;
    rs.configure([&](StationConfig &c) { linkTo(c, NETCFG_SERVER, ROLE_REMOTESIDE, freeLoopbackPort()); });
    writeLinkKeys(rs.st.dir, HOME_KEY + "\n");
    const std::string path = rs.st.dir.linkKeysFile();
    chmod(path.c_str(), 0640);
    ASSERT_TRUE(rs.start());
    ASSERT_TRUE(rs.open());
    EXPECT_TRUE(rs.st.expect("append 1001 4003 \\r\\nKeys file " + path + " refused: others may read or change it (mode 0640; chmod 600 " +
                             path + "). No link."));
}

// A serving remote side's journal says which key a secure link came up with.
TEST(SecureServer, ServingStationJournalsTheKey)
{
    KeyedStation rs, cp;
    const int port = freeLoopbackPort();
    rs.configure([&](StationConfig &c) { linkTo(c, NETCFG_SERVER, ROLE_REMOTESIDE, port); });
    writeLinkKeys(rs.st.dir, HOME_KEY + "\n");
    ASSERT_TRUE(rs.startKeyer());
    ASSERT_TRUE(rs.st.start({"--serve"}, CHILD_INPUT_CLOSED));
    ASSERT_TRUE(rs.st.expect("Activate Async Mode"));
    ASSERT_NO_FATAL_FAILURE(startStation(cp, NETCFG_CLIENT, ROLE_CONTROLPOINT, port, HOME_KEY));
    EXPECT_TRUE(rs.st.expect("Network: Connected to Client."));
    EXPECT_TRUE(rs.st.expect("secure home"));
    EXPECT_EQ(rs.st.stopWith(SIGTERM), 0) << rs.st.errors();
}

// ---- a client that nobody here wrote ----

// Reads from fd until the bytes hold a heartbeat reply with value echo;
// false when none came within timeoutMs.
bool readPingReply(int fd, uint8_t echo, int timeoutMs)
{
    std::string got;
    const std::string wanted = {static_cast<char>(0xA5), static_cast<char>(0x37), static_cast<char>(echo)};
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, timeoutMs) > 0) {
        char buf[256];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            return false;
        got.append(buf, static_cast<size_t>(n));
        for (size_t at = 0; at + 20 <= got.size(); at += 20)
            if (got.compare(at, 3, wanted) == 0)
                return true;
    }
    return false;
}

TEST(SecureServer, OpensslClientGetsItsPingAnswered)
{
    if (access("/usr/bin/openssl", X_OK) != 0)
        GTEST_SKIP() << "needs /usr/bin/openssl (scripts/install-deps installs it)";
    KeyedStation rs;
    const int port = freeLoopbackPort();
    ASSERT_NO_FATAL_FAILURE(startServer(rs, port, HOME_KEY));
    TempDir dir;
    Child ssl;
    const std::string hex = HOME_KEY.substr(HOME_KEY.find(' ') + 1);
    ASSERT_TRUE(child_start(&ssl,
                            {"/usr/bin/openssl", "s_client", "-quiet", "-tls1_3", "-psk_identity", "home", "-psk", hex,
                             "-connect", "127.0.0.1:" + std::to_string(port)},
                            {}, dir / "openssl.err"));
    EXPECT_TRUE(rs.st.expect("text 1001 4076 Connected to Client."));
    EXPECT_TRUE(rs.st.expect("text 1001 4069 Secure: home"));
    const Bytes ping = packet(0x26, 0x42); // PKT_PING
    child_write(&ssl, std::string(ping.begin(), ping.end()));
    EXPECT_TRUE(readPingReply(ssl.out, 0x42, 5000)) << std::ifstream(dir / "openssl.err").rdbuf();
    child_stop(&ssl);
}

// ---- --new-key ----

// Runs vantrel-headless --new-key name on the folder: its exit status, and
// its output in *out.
int newKey(const ConfigFolder &dir, const std::string &name, std::string *out)
{
    Child c;
    if (!child_start(&c, {programPath("vantrel-headless"), "--config-dir", dir.vantrelDir(), "--new-key", name}, {},
                     dir / "stderr.txt", CHILD_INPUT_CLOSED))
        return -1;
    const int status = child_wait(&c, 10000);
    std::ostringstream text;
    for (const std::string &line : c.lines)
        text << line << "\n";
    *out = text.str();
    return status;
}

std::string fileText(const std::string &path)
{
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

TEST(NewKey, PrintsTheKeyOnceAndAddsItForItsOwnerAlone)
{
    ConfigFolder dir;
    const std::string keys = dir.linkKeysFile();
    std::string first, second, out;
    ASSERT_EQ(newKey(dir, "home", &first), 0);
    EXPECT_TRUE(std::regex_match(first, std::regex("home [0-9a-f]{64}\n"))) << first;
    struct stat st;
    ASSERT_EQ(stat(keys.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(newKey(dir, "club", &second), 0);
    EXPECT_EQ(fileText(keys), first + second);
    EXPECT_NE(first.substr(5), second.substr(5));
    // A name taken, a name that is none, and a file others may read: refused,
    // the file unchanged.
    EXPECT_EQ(newKey(dir, "home", &out), 1);
    EXPECT_EQ(newKey(dir, "two words", &out), 1);
    chmod(keys.c_str(), 0644);
    EXPECT_EQ(newKey(dir, "third", &out), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(fileText(keys), first + second);
}

// ---- the secure link dialog ----

// Starts a station that links as mode and role, and opens the window menu's
// Secure link... (not the link).
void startInSecureLinkDialog(KeyedStation &s, int mode, int role, int port)
{
    s.configure([&](StationConfig &c) { linkTo(c, mode, role, port); });
    ASSERT_TRUE(s.start());
    s.st.send("rclick 0 4202");
    ASSERT_TRUE(s.st.expect("open 1005"));
}

// The dialog's key line box after a change.
const std::string KEY_LINE_SHOWN = "text 1005 4105 ";

// The remote side's operator makes a key and copies its line; the control
// point's pastes the line and adds it; opened, the two link under the key.
TEST(SecureLinkDialog, AKeyMadeOnOneSideAndPastedOnTheOtherLinksThem)
{
    KeyedStation rs, cp;
    const int port = freeLoopbackPort();
    ASSERT_NO_FATAL_FAILURE(startInSecureLinkDialog(rs, NETCFG_SERVER, ROLE_REMOTESIDE, port));
    EXPECT_TRUE(rs.st.expect("text 1005 4111 none: the link is plain"));
    rs.st.send("key 4102 home");
    rs.st.send("click 4103");
    EXPECT_TRUE(rs.st.expect("text 1005 4111 home"));
    ASSERT_TRUE(child_waitLine(&rs.st.child, KEY_LINE_SHOWN, 5000, true));
    const std::string line = rs.st.child.lines.back().substr(KEY_LINE_SHOWN.size());
    EXPECT_TRUE(std::regex_match(line, std::regex("home [0-9a-f]{64}"))) << line;
    rs.st.send("click 4106");
    EXPECT_TRUE(rs.st.expect("clipboard " + line));
    rs.st.send("click 4109");
    ASSERT_TRUE(rs.st.expect("end 1005 0"));
    const std::string rsKeys = rs.st.dir.linkKeysFile();
    EXPECT_EQ(fileText(rsKeys), line + "\n");
    struct stat st;
    ASSERT_EQ(stat(rsKeys.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // What the other program copied comes with a line break; the box takes
    // the line alone.
    ASSERT_NO_FATAL_FAILURE(startInSecureLinkDialog(cp, NETCFG_CLIENT, ROLE_CONTROLPOINT, port));
    cp.st.send("clipboard " + line + "\\r\\n");
    cp.st.send("click 4107");
    EXPECT_TRUE(cp.st.expect(KEY_LINE_SHOWN + line));
    cp.st.send("click 4108");
    EXPECT_TRUE(cp.st.expect("text 1005 4111 home"));
    cp.st.send("key 4102 \\x1B"); // Escape closes it
    ASSERT_TRUE(cp.st.expect("end 1005 0"));
    EXPECT_EQ(fileText(cp.st.dir.linkKeysFile()), line + "\n");

    ASSERT_TRUE(rs.open());
    ASSERT_TRUE(rs.st.expect(SERVER_LISTENING));
    ASSERT_TRUE(cp.open());
    EXPECT_TRUE(cp.st.expect("text 1001 4069 Secure: home"));
    EXPECT_TRUE(rs.st.expect("text 1001 4069 Secure: home"));
}

// Enter in the Name box makes the key as "Make key" does; "Remove key"
// takes the named key out of the file, and leaves every other line.
TEST(SecureLinkDialog, EnterInTheNameMakesAKeyAndRemoveKeyTakesOneOut)
{
    KeyedStation s;
    writeLinkKeys(s.st.dir, "# ours\n" + HOME_KEY + "\n");
    ASSERT_NO_FATAL_FAILURE(startInSecureLinkDialog(s, NETCFG_CLIENT, ROLE_CONTROLPOINT, freeLoopbackPort()));
    EXPECT_TRUE(s.st.expect("text 1005 4111 home"));
    s.st.send("key 4102 club\\r");
    EXPECT_TRUE(s.st.expect("text 1005 4111 home, club"));
    ASSERT_TRUE(child_waitLine(&s.st.child, KEY_LINE_SHOWN, 5000, true));
    const std::string club = s.st.child.lines.back().substr(KEY_LINE_SHOWN.size());
    EXPECT_EQ(s.st.topDialog(), "1005"); // Enter made the key and closed nothing
    s.st.send("set 4102 home");
    s.st.send("click 4115");
    EXPECT_TRUE(s.st.expect("text 1005 4111 club"));
    EXPECT_TRUE(s.st.expect("text 1005 4112 Removed the key home."));
    EXPECT_EQ(fileText(s.st.dir.linkKeysFile()), "# ours\n" + club + "\n");
}

struct DialogRefusal {
    const char *name;
    std::vector<std::string> input;
    const char *says; // the message box's text
};

void PrintTo(const DialogRefusal &r, std::ostream *os) { *os << r.name; }

class SecureLinkDialogRefuses : public ::testing::TestWithParam<DialogRefusal> {};

// A station whose link.keys holds HOME_KEY: each refusal shows a message
// box, and the file stays as it was.
TEST_P(SecureLinkDialogRefuses, WithAMessageAndLeavesTheKeys)
{
    KeyedStation s;
    writeLinkKeys(s.st.dir, HOME_KEY + "\n");
    ASSERT_NO_FATAL_FAILURE(startInSecureLinkDialog(s, NETCFG_CLIENT, ROLE_CONTROLPOINT, freeLoopbackPort()));
    EXPECT_TRUE(s.st.expect("text 1005 4111 home"));
    for (const std::string &line : GetParam().input)
        s.st.send(line);
    ASSERT_TRUE(child_waitLine(&s.st.child, "msgbox Secure link: ", 5000, true));
    EXPECT_TRUE(s.st.child.lines.back().ends_with(GetParam().says)) << s.st.child.lines.back();
    EXPECT_EQ(fileText(s.st.dir.linkKeysFile()), HOME_KEY + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SecureLinkDialogRefuses,
    ::testing::Values(
        DialogRefusal{"NameThatIsNone", {"key 4102 two words", "click 4103"}, "a key name is 1 to 64 letters, digits and . _ - @"},
        DialogRefusal{"NameTaken", {"key 4102 home", "click 4103"}, "the name home is taken already"},
        DialogRefusal{"NothingToCopy", {"click 4106"}, "There is no key line to copy: make a key first."},
        DialogRefusal{"EmptyClipboard", {"click 4107"}, "The clipboard holds no text."},
        DialogRefusal{"LineThatIsNoKey", {"set 4105 home 1234", "click 4108"},
                      "A key line is a name, a blank and the key's 64 hexadecimal digits."},
        DialogRefusal{"TwoLines", {"set 4105 " + AWAY_KEY + "\\n" + OTHER_KEY, "click 4108"},
                      "A key line is a name, a blank and the key's 64 hexadecimal digits."},
        DialogRefusal{"LineWhoseNameIsTaken", {"set 4105 " + OTHER_KEY, "click 4108"}, "the name home is taken already"},
        DialogRefusal{"RemoveANameNotHeld", {"key 4102 away", "click 4115"}, "it holds no key named away"}),
    [](const auto &row) { return row.param.name; });

} // namespace
