// SPDX-License-Identifier: GPL-3.0-or-later
// A dialog window's watched descriptors as QSocketNotifiers.
#include "qtsockets.h"

#include "platform/dialog.h"

#include <QPointer>

SocketWatches::SocketWatches(QObject *p, Deliver d) : parent(p), deliver(std::move(d)) {}

void SocketWatches::watch(int fd, unsigned events)
{
    // The old notifiers stop before new ones start: Qt takes one notifier
    // of a kind per descriptor.
    if (const auto it = watches.find(fd); it != watches.end()) {
        retire(it->second.read);
        retire(it->second.write);
        watches.erase(it);
    }
    if (!events)
        return;
    Watch &w = watches[fd];
    if (events & DLG_SOCK_READ)
        w.read = notifier(fd, QSocketNotifier::Read, DLG_SOCK_READ);
    if (events & DLG_SOCK_WRITE)
        w.write = notifier(fd, QSocketNotifier::Write, DLG_SOCK_WRITE);
}

void SocketWatches::endAll()
{
    for (const auto &[fd, w] : watches) {
        retire(w.read);
        retire(w.write);
    }
    watches.clear();
}

QSocketNotifier *SocketWatches::notifier(int fd, QSocketNotifier::Type type, unsigned bit)
{
    auto *n = new QSocketNotifier(fd, type, parent);
    QObject::connect(n, &QSocketNotifier::activated, n, [this, n, fd, bit] { activated(n, fd, bit); });
    return n;
}

void SocketWatches::activated(QSocketNotifier *n, int fd, unsigned bit)
{
    n->setEnabled(false);
    const QPointer<QSocketNotifier> alive(n);
    deliver(fd, bit);
    // The handler may have ended or replaced the watch: its notifier stays
    // off then, and is deleted later.
    if (alive && isWatching(fd, n))
        n->setEnabled(true);
}

bool SocketWatches::isWatching(int fd, const QSocketNotifier *n) const
{
    const auto it = watches.find(fd);
    return it != watches.end() && (it->second.read == n || it->second.write == n);
}

void SocketWatches::retire(QSocketNotifier *n)
{
    if (!n)
        return;
    n->setEnabled(false);
    n->deleteLater();
}
