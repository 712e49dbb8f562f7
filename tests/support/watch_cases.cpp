// SPDX-License-Identifier: GPL-3.0-or-later
// Descriptors and cases for the tests of watched sockets.
#include "watch_cases.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A descriptor call that fails here leaves a test without the events it is
// about: the test program stops at once, under either test framework.
void mustHold(bool ok, const char *what)
{
    if (ok)
        return;
    std::perror(what);
    std::abort();
}

} // namespace

FdPair::FdPair(FdKind kind)
{
    const int r = kind == FdKind::Sockets ? socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fd)
                                          : pipe2(fd, O_NONBLOCK | O_CLOEXEC);
    mustHold(r == 0, kind == FdKind::Sockets ? "socketpair" : "pipe2");
}

FdPair::~FdPair()
{
    // Skips an end that closeEnd() already closed and set to -1.
    for (int f : fd)
        if (f >= 0)
            close(f);
}

void FdPair::closeEnd(int i)
{
    close(fd[i]);
    // Forgetting the number keeps the destructor from closing it again, when the system may have
    // given it to another descriptor.
    fd[i] = -1;
}

void putByte(int fd) { mustHold(write(fd, "x", 1) == 1, "putByte"); }

void takeByte(int fd)
{
    char c;
    mustHold(read(fd, &c, 1) == 1, "takeByte");
}

void TwoPolls::start(Dialog *dlg)
{
    // The byte is left unread until handles() takes it, so the marker is already readable at the
    // loop's next poll.
    putByte(marker.fd[1]);
    dlg_watchSocket(dlg, marker.fd[0], DLG_SOCK_READ);
}

bool TwoPolls::handles(Dialog *dlg, int fd)
{
    if (fd != marker.fd[0])
        return false;
    takeByte(fd);
    // The first event makes seen 1 and puts a byte back, so the marker is ready for another poll;
    // the second makes it 2, sets passed and ends the watch.
    passed = ++seen >= 2;
    if (passed)
        dlg_watchSocket(dlg, fd, 0);
    else
        putByte(marker.fd[1]);
    return true;
}

const std::vector<ReadinessCase> &readinessCases()
{
    constexpr unsigned R = DLG_SOCK_READ, W = DLG_SOCK_WRITE, RW = R | W;
    static const std::vector<ReadinessCase> cases = {
        {"DataWaitingOnASocket", FdKind::Sockets, 0, Before::PeerWrites, R, R},
        {"RoomOnASocket", FdKind::Sockets, 0, Before::Nothing, W, W},
        {"DataAndRoomInOneEvent", FdKind::Sockets, 0, Before::PeerWrites, RW, RW},
        {"RoomWithoutData", FdKind::Sockets, 0, Before::Nothing, RW, W},
        {"SocketPeerClosed", FdKind::Sockets, 0, Before::PeerCloses, R, R},
        {"SocketPeerClosedAskedForBoth", FdKind::Sockets, 0, Before::PeerCloses, RW, RW},
        {"PipeHungUpCountsForBoth", FdKind::Pipe, 0, Before::PeerCloses, RW, RW},
        {"PipeErrorCountsForReading", FdKind::Pipe, 1, Before::PeerCloses, R, R},
        {"PipeErrorCountsForWriting", FdKind::Pipe, 1, Before::PeerCloses, W, W},
        {"PipeErrorCountsForBoth", FdKind::Pipe, 1, Before::PeerCloses, RW, RW},
    };
    return cases;
}

int prepare(const ReadinessCase &c, FdPair &pair)
{
    // The ends are numbered 0 and 1, so watching 1 makes 0 the peer, and the reverse.
    const int peer = 1 - c.watched;
    if (c.before == Before::PeerWrites)
        putByte(pair.fd[peer]);
    else if (c.before == Before::PeerCloses)
        pair.closeEnd(peer);
    return pair.fd[c.watched];
}

const std::vector<HandlerCase> &handlerCases()
{
    static const std::vector<HandlerCase> cases = {
        {"UnreadDataComesAgainUntilRead",
         [](Dialog *, FdPair &pair, int nth) {
             // The first event leaves the byte unread, so the same READ must come again; the
             // second takes it and is through.
             if (nth == 2)
                 takeByte(pair.fd[0]);
             return nth == 2;
         },
         {DLG_SOCK_READ, DLG_SOCK_READ}},
        {"EventsZeroEndsTheWatch",
         [](Dialog *dlg, FdPair &pair, int) {
             dlg_watchSocket(dlg, pair.fd[0], 0);
             return true;
         },
         {DLG_SOCK_READ}},
        {"EndedAndClosed",
         [](Dialog *dlg, FdPair &pair, int) {
             // The watch ends while the number still names this socket; closeEnd() then sets it to
             // -1.
             dlg_watchSocket(dlg, pair.fd[0], 0);
             pair.closeEnd(0);
             return true;
         },
         {DLG_SOCK_READ}},
        {"ReplacedByAWatchForWriting",
         [](Dialog *dlg, FdPair &pair, int nth) {
             // The first event swaps READ for WRITE. The byte stays unread, yet the second event
             // must carry WRITE alone, since only that is asked for now; it passes 0 to end the
             // watch.
             dlg_watchSocket(dlg, pair.fd[0], nth == 1 ? unsigned{DLG_SOCK_WRITE} : 0u);
             return nth == 2;
         },
         {DLG_SOCK_READ, DLG_SOCK_WRITE}},
    };
    return cases;
}

ReusedNumber::ReusedNumber()
{
    putByte(a.fd[1]);
    putByte(b.fd[1]);
}

void ReusedNumber::start(Dialog *dlg)
{
    dlg_watchSocket(dlg, a.fd[0], DLG_SOCK_READ);
    dlg_watchSocket(dlg, b.fd[0], DLG_SOCK_READ);
}

bool ReusedNumber::handle(Dialog *dlg, int fd)
{
    dlg_watchSocket(dlg, fd, 0);
    // other is set during the first event, so a later one can only be the fresh socket's, whose
    // watch has just been ended above.
    if (other >= 0)
        return true;
    // Picks the socket whose event has not come: if fd is a's, other becomes b's number, and the
    // reverse.
    other = (fd == a.fd[0] ? b : a).fd[0];
    dlg_watchSocket(dlg, other, 0);
    fresh.emplace(FdKind::Sockets);
    // dup3 closes the old socket and reuses its number in one step, so no other descriptor can
    // take it in between. The pair that held the old socket still has the number and closes the
    // duplicate at the end.
    mustHold(dup3(fresh->fd[0], other, O_CLOEXEC) == other, "dup3"); // closes the old socket
    dlg_watchSocket(dlg, other, DLG_SOCK_WRITE);
    return false;
}
