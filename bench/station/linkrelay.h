// SPDX-License-Identifier: GPL-3.0-or-later
// A TCP relay on 127.0.0.1 between a link's client and its server, for the
// benchmarks that take a link down the way a network does. It takes one
// client at a time, connects it through to the server and forwards both
// ways; on request it cuts the connection at once, closing both of its
// sockets, with an orderly close or with a reset, so that each station sees
// its peer go as it would when a router or the far host gives up. A client
// that connects again is carried on a fresh connection to the server.
//
// It records, for each connection it carried, every byte it forwarded from
// the client to the server, and how the connection ended.
//
// Thread context: a thread of its own carries the connections; cut() and
// connections() may be called from any thread.
#pragma once

#include "support/bytes.h"

#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LinkRelay {
public:
    // How a cut ends both sockets.
    enum Cut : char { CUT_CLOSE = 'c', CUT_RESET = 'r' };
    // How a connection ended: still carried, cut by the relay (closed or
    // reset), ended by the client or the server, or never reached the server.
    enum End { END_OPEN, END_CLOSED, END_RESET, END_CLIENT, END_SERVER, END_NO_SERVER };
    struct Connection {
        Bytes toServer;     // what was forwarded from the client, in order
        End end = END_OPEN; // END_OPEN while it is carried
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
    // Every connection carried so far, the one being carried last.
    std::vector<Connection> connections();

private:
    void run();
    bool obey(char command);
    void accept();
    End forward(int from, int to, bool record);
    void endConnection(End end, bool reset);

    int listenFd = -1;
    int listenPort = 0;
    int serverPort = 0;
    int commands[2] = {-1, -1}; // cut and stop requests, one byte each
    int client = -1;            // the carried connection's two sockets
    int server = -1;
    std::thread worker;

    std::mutex lock; // guards carried
    std::vector<Connection> carried;
};
