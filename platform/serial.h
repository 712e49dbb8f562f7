// SPDX-License-Identifier: GPL-3.0-or-later
// serial: a raw serial line on termios, for a device that talks in single
// bytes at a low fixed rate.
//
// Names: serial_*. Every function works on a descriptor from serial_open();
// failures are false (or -1) with errno set, so the caller can say why.
//
// Threads: one thread may read while another writes on the same line. The
// descriptor is non-blocking; waiting is done in poll(), so a write can be
// abandoned from another thread through an abort descriptor (an eventfd that
// becomes readable), and a read ends by its time-out or at hang-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <termios.h>

// Opens path for reading and writing, without becoming our controlling
// terminal, non-blocking, closed on exec, and takes it for this process alone
// with flock(LOCK_EX|LOCK_NB), which stops even root. Returns the descriptor,
// or -1; errno is EBUSY when another holder has the line.
int serial_open(const char *path);
// Throws away output still waiting to be sent, gives up exclusive use and
// closes the line: a close never waits for a device that stopped taking
// bytes.
void serial_close(int fd);
// Reads the line's settings; fails with ENOTTY when path is no terminal.
bool serial_getSettings(int fd, termios *t);
// Makes the line raw and applies it: no echo, no line editing, no signal
// characters, no CR/LF translation, zero bytes delivered, no software or
// hardware flow control, 8 data bits, no parity, one stop bit, receiver on,
// modem control lines ignored, the given speed. Also sets TIOCEXCL so that a
// second open of the device fails. Fails when the driver refuses the settings
// or does not keep them.
bool serial_setRaw(int fd, termios *t, speed_t speed);
// Asks the driver to hand over received bytes at once (ASYNC_LOW_LATENCY);
// a driver without the option is no failure, so nothing is reported.
void serial_askLowLatency(int fd);

// Raises (on) or drops a modem control line (TIOCM_DTR, TIOCM_RTS). A device
// without modem lines (a pseudo-terminal: ENOTTY or EINVAL) counts as done.
bool serial_setModemLine(int fd, int line, bool on);
// The modem status lines (TIOCM_* bits).
bool serial_getModemLines(int fd, int *bits);

// Throws away what has been received and not read.
bool serial_flushInput(int fd);
// Throws away what has been written and not sent; ends a drain in progress.
bool serial_flushOutput(int fd);

// Reads up to n bytes, waiting at most timeoutMs in all; returns how many
// arrived. Ends early when the line hangs up.
size_t serial_read(int fd, uint8_t *buf, size_t n, int timeoutMs);

enum SerialRx {
    SERIAL_RX_BYTE, // a byte was read
    SERIAL_RX_NONE, // nothing is waiting now
    SERIAL_RX_GONE, // the device has gone away: end of file (errno 0) or an error (errno set)
};
// Reads one byte without waiting.
SerialRx serial_readByte(int fd, uint8_t *b);

// Writes all n bytes, waiting in poll() while the driver takes no more.
// False when the line fails or hangs up, once abortFd is readable (then
// nothing more is written; -1: no abort descriptor), or when the driver has
// not taken every byte within timeoutMs (negative: no limit). With drain it
// then waits until the bytes have left the port (tcdrain); only a flush of
// the output (serial_flushOutput) ends that wait early.
bool serial_write(int fd, const uint8_t *buf, size_t n, int abortFd, int timeoutMs, bool drain);
