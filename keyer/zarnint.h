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
// Read time-outs of readABuffer.
inline constexpr int ZARN_READ_TIMEOUT_OPENING_MS = 250; // before the handshake
inline constexpr int ZARN_READ_TIMEOUT_OPEN_MS = 10;     // after it
void zarnline_setReadTimeout(int ms);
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
extern std::atomic<uint8_t> zarnStatus1; // the keyer's last status bits; written under the send lock
// Sorts one byte from the keyer into its event and calls zarn_CallBack: what
// the receive thread does with every byte it reads.
void zarn_rxByte(uint8_t v);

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
// Unsent bytes in the send ring.
int zarn_queued();
