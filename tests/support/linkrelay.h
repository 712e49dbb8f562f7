// SPDX-License-Identifier: GPL-3.0-or-later
// A TCP relay on 127.0.0.1 between a link's client and its server, for the
// tests and benchmarks that put a network between two stations. It takes one
// client at a time, connects it through to the server and forwards both
// ways. On request it:
//   - cuts the connection at once, closing both of its sockets, with an
//     orderly close or with a reset, so that each station sees its peer go
//     as it would when a router or the far host gives up;
//   - delays what it forwards: each chunk read from one side reaches the
//     other a fixed time later, plus or minus a random jitter, never before a
//     chunk read earlier in the same direction (as TCP delivers);
//   - partitions the network: nothing passes in either direction, no end
//     seen, and its port refuses new clients, until it heals (what was sent
//     meanwhile then goes on, in order, as after a route comes back); a
//     stall is a partition that heals by itself after a while. (A real
//     partition leaves a new client's connect unanswered until TCP's tries
//     time out; a refusal stands for that end, sooner.)
// A client that connects again is carried on a fresh connection to the
// server; one that arrives while another is carried is closed at once, as a
// busy server would.
//
// It records, for each connection it carried, every byte it forwarded from
// the client to the server, and how the connection ended.
//
// Thread context: a thread of its own carries the connections; every public
// call but start() may be made from any thread.
#pragma once

#include "support/bytes.h"

#include <chrono>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

class LinkRelay {
public:
    using Clock = std::chrono::steady_clock;

    // How a cut ends both sockets.
    enum Cut : char { CUT_CLOSE = 'c', CUT_RESET = 'r' };
    // How a connection ended: still carried, cut by the relay (closed or
    // reset), ended by the client or the server, or never reached the server.
    enum End { END_OPEN, END_CLOSED, END_RESET, END_CLIENT, END_SERVER, END_NO_SERVER };
    struct Connection {
        Bytes toServer;     // what was forwarded from the client, in order
        End end = END_OPEN; // END_OPEN while it is carried
    };
    // What each chunk waits before it goes on: base, plus a time drawn
    // evenly from -jitter to +jitter (never below zero in all).
    struct Delay {
        std::chrono::microseconds base{0};
        std::chrono::microseconds jitter{0};
    };

    LinkRelay() = default;
    ~LinkRelay();
    LinkRelay(const LinkRelay &) = delete;
    LinkRelay &operator=(const LinkRelay &) = delete;

    // Listens on a free port of 127.0.0.1 and carries clients to serverPort
    // there; false with *why.
    bool start(int serverPort, std::string *why);
    // The port clients connect to.
    int port() const { return listenPort; }
    // Cuts the connection being carried, if any.
    void cut(Cut how);
    // Delays what is read from now on, the jitter drawn from seed's sequence.
    void setDelay(Delay delay, unsigned seed = 1);
    // Nothing passes until heal().
    void partition();
    void heal();
    // Nothing passes for this long from now.
    void stall(std::chrono::milliseconds length);
    // Every link packet with command code cmd is dropped from the
    // connections carried from now on, both ways, and the rest passes (0:
    // none is): two stations that hear nothing of it, as when one of them
    // is an older program that never sends it. For plain links, whose
    // stream is whole 20-byte packets from its start.
    void dropPackets(uint8_t cmd);
    // Every connection carried so far, the one being carried last.
    std::vector<Connection> connections();

private:
    // A chunk on its way in one direction, and when it is due there.
    struct Chunk {
        Clock::time_point due;
        Bytes bytes;
    };
    struct Direction {
        int *from;
        int *to;
        bool record; // what goes this way is kept in Connection::toServer
        std::deque<Chunk> waiting;
        Bytes partial; // a packet's first bytes, while packets are dropped
    };

    void run();
    bool openListener();
    void listenWhile(bool open);
    void wake();
    bool obey(char command);
    int pollTimeout(Clock::time_point now);
    bool passing(Clock::time_point now);
    void accept();
    End readFrom(Direction *d, Clock::time_point now);
    End deliver(Direction *d, Clock::time_point now);
    Bytes withoutDropped(Direction *d, const Bytes &bytes);
    Clock::time_point dueTime(Direction *d, Clock::time_point now);
    void record(const Direction *d, const Bytes &bytes, bool add);
    void endConnection(End end, bool reset);

    int listenFd = -1;
    int listenPort = 0;
    int serverPort = 0;
    int commands[2] = {-1, -1}; // requests, one byte each
    int client = -1;            // the carried connection's two sockets
    int server = -1;
    Direction up{&client, &server, true, {}, {}};
    Direction down{&server, &client, false, {}, {}};
    std::thread worker;

    std::mutex lock; // guards carried and what follows it
    std::vector<Connection> carried;
    Delay delay;
    std::mt19937 jitterDraw;
    bool partitioned = false;
    Clock::time_point stallEnd; // a stall's partition ends then
    uint8_t droppedCode = 0;    // packets of this code are dropped (0: none)
};
