// SPDX-License-Identifier: GPL-3.0-or-later
// A vantrel-headless station with zarnsim as its keyer on port 1: the
// station's configuration is written before it starts, and the bytes the
// station put on the keyer line are read back from zarnsim's byte log.
#pragma once

#include "station/config.h"
#include "station_process.h"
#include "support/bytes.h"
#include "support/simoutputs.h"
#include "support/zarnsim.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>


// The connect log's last line of a server's link start: from now on it
// listens.
inline const std::string SERVER_LISTENING = "append 1001 4003 \\r\\nActivate Async Mode";

// The keyer models zarnsim offers: A, its first reading of the keyer, and B,
// the second (sim/README.md). The tests of stations run with each: B when
// VANTREL_TEST_KEYER=B is in the environment (CTest runs every such test a
// second time so, its name's prefix ending in ".keyerB."), else A.
enum class KeyerModel { A, B };
KeyerModel testKeyerModel();
// zarnsim's options for a model. B comes without its start-up delay, which
// only the tests of a keyer that restarts as its port opens ask for (with
// modelArgs(KeyerModel::B, true)): every Open would wait for it.
std::vector<std::string> modelArgs(KeyerModel model, bool startDelay = false);

// The key every station of the link tests' secure run holds (link.keys).
inline const std::string TEST_LINK_KEY = "vantrel-test 00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
// The link tests' secure run: VANTREL_TEST_LINK=secure in the environment.
bool secureLinkRun();
// A station's network set-up: its mode (NETCFG_CLIENT, NETCFG_SERVER) and
// role, the peer (or, for a server, the address it listens on) 127.0.0.1
// at port.
void linkTo(StationConfig &c, int mode, int role, int port);

// A linked pair on port: cp a control point (the client) whose settings
// are the first start's with PTT, sidetone and key output 1 on (pincfg
// 0x07), rs a remote side (the server).
struct KeyedStation;
void configurePair(KeyedStation &cp, KeyedStation &rs, int port);
// The load the control point's settings of such a pair become at the
// remote side: PTT and key output kept, sidetone off, serial echo on, and
// paddle echo on for the timed keying both stations announce (an older
// control point would leave it off).
Bytes remoteLoadOfThePair();
// Opens a started server and then its started client, each as soon as the
// other is ready: the server listening, the client connected.
void openLinked(KeyedStation &server, KeyedStation &client);

// Writes lines as the station's link.keys, with mode 0600.
void writeLinkKeys(const ConfigFolder &dir, const std::string &lines);
// A station's network set-up: netCfg, and the peer (or the address to
// listen on) at 127.0.0.1:port.
void linkOnLoopback(StationConfig &c, int netCfg, int port);

struct KeyedStation {
    StationProcess st;
    Child sim;
    mutable SimLogFollower log;         // the keyer's byte log, read on as it grows
    mutable SimOutputsFollower outputs; // the keyer's outputs' timeline, read on as it grows
    // The model of the keyer started; the run's (testKeyerModel) unless a
    // test chooses before startKeyer.
    KeyerModel model = testKeyerModel();
    // The second model reports no paddle states.
    bool reportsPaddleStates() const { return model == KeyerModel::A; }

    ~KeyedStation() { child_stop(&sim); }

    std::string logFile() const { return st.dir / "keyer.log"; }
    std::string outputsFile() const { return st.dir / "keyer.outputs"; }
    std::string portLink() const { return st.dir.portLink(1); }

    // Writes the station's configuration: the first-start record changed by
    // edit. In the secure run, a station that links gets TEST_LINK_KEY.
    void configure(const std::function<void(StationConfig &)> &edit);
    // The station's configuration file as a record (all zero when it is
    // missing or short).
    StationConfig storedConfig() const;
    // Starts zarnsim on port 1 as a keyer of this station's model, with
    // extra options (which take precedence over the model's), and follows
    // its log and its outputs afresh.
    bool startKeyer(const std::vector<std::string> &simArgs = {});
    // Starts the keyer, then the station.
    bool start(const std::vector<std::string> &simArgs = {});
    // Presses Open and waits for the local keyer's status text.
    bool open(const std::string &status = "Local Zarn2 V23 OnLine");
    // A control line for zarnsim (paddle, pot, button).
    void control(const std::string &line) { child_write(&sim, line + "\n"); }
    // What the keyer holds now: the value of one word of zarnsim's state
    // line (tune, ptt, paused, ...), or "" when zarnsim did not answer.
    std::string keyerState(const std::string &word);

    // Every byte zarnsim received from the station so far, or sent to it.
    Bytes received() const { return logged("rx"); }
    Bytes sent() const { return logged("tx"); }
    Bytes logged(const std::string &direction) const;
    // Waits until the bytes logged in direction ("rx" or "tx") from offset
    // on hold wanted as a run; false on time-out.
    bool waitLogged(const std::string &direction, const Bytes &wanted, size_t offset = 0,
                    int timeoutMs = 5000) const;
    // Waits until zarnsim has sent byte; false on time-out.
    bool waitSent(uint8_t byte, int timeoutMs = 5000) const { return waitLogged("tx", {byte}, 0, timeoutMs); }
    // Waits until the keyer has received n whole settings loads (0F, the 15
    // bytes, 07 15) in all; false on time-out.
    bool waitLoads(size_t n, int timeoutMs = 5000) const;
    // The whole settings loads the keyer has received so far, and the offset
    // just past the last of them (0 for none).
    size_t loads() const;
    size_t afterLastLoad() const;
    // When zarnsim received the byte at index i of what the station sent, on
    // its clock (the outputs' timeline's); -1 when it has not.
    double receivedAt(size_t i) const;

    // The transmitter was let go of from the first byte received at or
    // after offset on, with no pulse on the way: from then on key, PTT and
    // tune never rise, and within timeoutMs all three are off (PTT after its
    // tail). A failure says which output did what.
    ::testing::AssertionResult releasedFrom(size_t offset, int timeoutMs = 5000) const;
    // Nothing keyed the transmitter from zarnsim's time ms on (key, PTT and
    // tune never rose), as far as the timeline goes now.
    ::testing::AssertionResult quietSince(double ms) const;
    // The outputs' timeline so far, for a failure's message.
    std::string outputsText() const;
    // Waits until the bytes received from offset on hold wanted as a run;
    // false on time-out.
    bool waitReceived(const Bytes &wanted, size_t offset = 0, int timeoutMs = 5000) const
    {
        return waitLogged("rx", wanted, offset, timeoutMs);
    }
    // The bytes received from offset on, once every request the station made
    // of its keyer before this call has reached the line. The fence: Pause is
    // pressed, and pressed again once its 06 01 has come. The keyer module
    // sends requests in passes, and the second press's 06 00 can only go in
    // a pass after the one that carried 06 01, which served every request
    // made before the first press. The fence's four bytes are taken off the
    // end; whatever came between or after them stays, and shows. Queued text
    // goes in order, so text is fenced as far as the bytes waited for before.
    // For an open station that is not paused, and leaves it so; a line that
    // already ends with the close command needs no fence, since the keyer
    // module writes nothing after it.
    Bytes receivedThroughFence(size_t offset = 0);
};
