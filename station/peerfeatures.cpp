// SPDX-License-Identifier: GPL-3.0-or-later
// What the peer said it speaks.
#include "peerfeatures.h"

#include "link/paddlepacket.h"

#include <atomic>

namespace {

std::atomic<uint8_t> heard{0}; // the peer's announcement on this connection; main thread writes

} // namespace

void peerfeatures_heard(uint8_t bits) { heard = bits; }

void peerfeatures_forget() { heard = 0; }

bool peerfeatures_timedPaddles() { return (heard & FEATURE_TIMED_PADDLES) != 0; }
