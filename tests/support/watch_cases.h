// SPDX-License-Identifier: GPL-3.0-or-later
// Watched descriptors (dlg_watchSocket) for tests of the dialog layer's
// backends: pairs of connected descriptors, a way to see that a dialog's
// loop has polled again, and the cases both backends answer alike.
#pragma once

#include "platform/dialog.h"

#include <optional>
#include <vector>

enum class FdKind { Sockets, Pipe };

// Two connected descriptors (a pipe: [0] reads, [1] writes), non-blocking,
// closed at the end unless the test closed one itself. The helpers here stop
// the test program when a descriptor call fails.
struct FdPair {
    int fd[2] = {-1, -1};
    explicit FdPair(FdKind kind);
    ~FdPair();
    FdPair(const FdPair &) = delete;
    FdPair &operator=(const FdPair &) = delete;
    void closeEnd(int i);
};

// One byte into fd, or out of it.
void putByte(int fd);
void takeByte(int fd);

// Sees a dialog's loop poll twice more, so that whatever was ready at the
// first of those polls has been delivered by the second: a byte on a socket
// pair of its own, watched for reading, marks each poll.
struct TwoPolls {
    FdPair marker{FdKind::Sockets};
    int seen = 0;
    bool passed = false;

    void start(Dialog *dlg);
    // Takes the marker's events (its watch ends when passed); false for any
    // other descriptor.
    bool handles(Dialog *dlg, int fd);
};

// What a watch reports, found by the first event: the procedure then ends
// the watch, and no other event comes.
enum class Before { Nothing, PeerWrites, PeerCloses };

struct ReadinessCase {
    const char *name;
    FdKind kind;
    int watched;      // the end watched; the other is the peer
    Before before;    // what the peer does before the watch starts
    unsigned events;  // asked for
    unsigned ready;   // the event's bits
};

const std::vector<ReadinessCase> &readinessCases();
// Makes the peer do what c says; returns the descriptor to watch.
int prepare(const ReadinessCase &c, FdPair &pair);

// What the procedure does with a watch while handling its event: a socket
// with a byte waiting, pair.fd[0], watched for reading; on its nth event
// (from 1) onEvent acts and says whether the procedure is through with the
// descriptor. The events' bits, in order, are ready.
struct HandlerCase {
    const char *name;
    bool (*onEvent)(Dialog *dlg, FdPair &pair, int nth);
    std::vector<unsigned> ready;
};

const std::vector<HandlerCase> &handlerCases();

// Two sockets with a byte waiting each, both watched for reading, so that
// both are ready at the same poll. The first event's handler ends both
// watches, closes the other socket and puts a fresh socket under its
// number, watched for writing only: what the poll saw of the old socket
// (readable) must not reach the new watch. The fresh socket's event ends
// its watch. The events: the first socket's READ, then other's WRITE.
struct ReusedNumber {
    FdPair a{FdKind::Sockets}, b{FdKind::Sockets};
    std::optional<FdPair> fresh;
    int other = -1; // the number that was reused

    ReusedNumber();
    void start(Dialog *dlg);
    // Handles an event of a, b or the fresh socket; true once the fresh
    // socket's event came.
    bool handle(Dialog *dlg, int fd);
};
