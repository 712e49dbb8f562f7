// SPDX-License-Identifier: GPL-3.0-or-later
// The descriptors one dialog window watches (dlg_watchSocket), as
// QSocketNotifiers that are children of the window and die with it.
//
// An activation is handed on with the DLG_SOCK_* bit of the notifier that
// fired: Qt reports an error or a hang-up to a read notifier as readable and
// to a write notifier as writable, and the owner's read or write finds it.
// A notifier is disabled while its event is handled, so it cannot fire again
// inside its own handler (nor in a modal loop the handler runs). Ending or
// replacing a watch disables its notifiers at once, so no event of theirs
// comes any more, and deletes them later: never inside their own signal.
//
// Thread context: the main thread.
#pragma once

#include <QSocketNotifier>
#include <functional>
#include <map>

class SocketWatches {
public:
    using Deliver = std::function<void(int fd, unsigned ready)>;

    // Notifiers become children of parent; deliver gets their events.
    SocketWatches(QObject *parent, Deliver deliver);

    // Watches fd for the DLG_SOCK_* bits in events, in place of what was
    // watched before; events 0 ends the watch.
    void watch(int fd, unsigned events);
    // Ends every watch.
    void endAll();

private:
    struct Watch {
        QSocketNotifier *read = nullptr, *write = nullptr; // children of parent
    };

    QSocketNotifier *notifier(int fd, QSocketNotifier::Type type, unsigned bit);
    void activated(QSocketNotifier *n, int fd, unsigned bit);
    bool isWatching(int fd, const QSocketNotifier *n) const;
    static void retire(QSocketNotifier *n);

    QObject *parent;
    Deliver deliver;
    std::map<int, Watch> watches; // by descriptor
};
