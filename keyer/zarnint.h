// SPDX-License-Identifier: GPL-3.0-or-later
// What the three parts of the keyer module share, and the hooks that tests,
// benchmarks and fuzz targets reach through. Not for the application.
//
//   zarnline.cpp    the port: descriptors, read time-out, transfers
//   zarnattach.cpp  handshake, receive thread, byte sorting, close
//   zarntx.cpp      requests, send ring, transmit thread
#pragma once

#include <atomic>
#include <cstdint>

// ---- the port (zarnline.cpp) ------------------------------------------------
// Time limits of the line's transfers. While the handshake runs on the
// caller's thread, a read ends after 250 ms and a write gives up when the
// line has not taken its bytes within 250 ms, so a keyer that stopped
// reading cannot hold the window. Once the keyer is open, reads end after
// 10 ms, and the transmit thread's writes wait without a limit (but can be
// aborted) until their bytes have left the port.
inline constexpr int ZARN_READ_TIMEOUT_OPENING_MS = 250;
inline constexpr int ZARN_WRITE_TIMEOUT_OPENING_MS = 250;
inline constexpr int ZARN_READ_TIMEOUT_OPEN_MS = 10;
void zarnline_setHandshaking(bool on);
// The line's descriptor, -1 without a port.
int zarnline_fd();
// The receive thread's stop descriptor: readable once zarnline_stopReceiver()
// was called, until the port closes.
int zarnline_rxStopFd();
void zarnline_stopReceiver();
// Makes every write waiting for the line give up, and every later write fail,
// until the port closes; throws away output not yet sent.
void zarnline_abortWrites();
// Closes the line and its descriptors. No thread may be using them.
void zarnline_release();

// ---- attachment (zarnattach.cpp) ---------------------------------------------
extern std::atomic<int> bOpen;          // 1 while a keyer is open (handshake done, threads running)
// A keyer is open and its line has not gone away: requests are taken.
bool zarn_usable();
extern std::atomic<uint8_t> zarnStatus1; // the keyer's last status bits; written under the send lock
// Sorts one byte from the keyer into its event and calls the event handler: what
// the receive thread does with every byte it reads.
void zarn_rxByte(uint8_t v);
// The transmit thread is about to restart the keyer's session with an open
// command: its answer, the revision byte, is no event. The next byte equal
// to the revision within a short time is taken as the answer.
void zarn_expectReopenAnswer();

// ---- requests and transmit thread (zarntx.cpp) -------------------------------
// Resets the send ring and the close request and starts the transmit thread.
void zarntx_start();
// Asks the transmit thread for a last pass that ends with the close command.
void zarntx_requestClose();
// Waits up to limitMs for the transmit thread to end: false when it did not.
bool zarntx_waitEnd(int limitMs);
// Stops the transmit thread without another byte to the keyer (beyond one
// already being written) and waits for it. Nothing when it is not running.
void zarntx_abort();
// Stores a status byte's bits; a break-in bit also asks the transmit thread
// to drop the queued text before it sends another byte.
void zarntx_statusArrived(uint8_t status);
// curZarns.minwpm: the pot's lowest speed as last sent to the keyer.
uint8_t zarntx_lastMinWpm();
// The ring holds bytes not yet written.
bool zarntx_ringHolds();
// Unsent bytes in the send ring.
int zarn_queued();
// Calls the flow hook (zarn_setFlowHook): zarn_xoff()'s answer may have changed.
void zarntx_flowChanged();
