// SPDX-License-Identifier: GPL-3.0-or-later
// zarnmgr: the interface to the local Zarn keyer on a serial line.
//
// Names: operations are zarn_*; results are 0 or a negative ZARN_ERR_* code
// unless an operation says otherwise. There is one keyer per process; all
// state is module state.
//
// Life of a keyer:
//   zarn_openComm(port)   open and set up the serial line     (caller's thread)
//   zarn_open(&revision)  handshake, start the two threads    (caller's thread)
//   requests ...          record what is wanted, wake the transmit thread
//   zarn_close()          pending requests, 00 03, DTR off, port closed
//
// Threads:
//   - The caller's thread (the main thread) runs zarn_openComm, zarn_open,
//     zarn_close, zarn_closeComm and the queries.
//   - The receive thread reads the keyer and calls the event handler
//     (zarn_setEventHandler) for every byte, synchronously: no further byte
//     is read until it returns. The handler may call requests and the
//     dialog layer.
//   - The transmit thread is the only writer to the line after the
//     handshake. It never calls into the application and never waits for
//     another thread, so the main thread may wait for it.
//   - Requests and the queueing operations may be called from any thread.
//     The send ring is changed under one lock, never held across a write.
//   - Each open starts from a known keyer. Keyers differ in what their open
//     command lets go of (some end tune, pause and the software paddle,
//     others leave every output as it was), so the first pass after the
//     handshake clears the keyer's buffer and switches tune, pause and the
//     software paddle off, written whatever was sent before:
//     0A 0B 00 06 00 14 00.
//   - Each request pass serves the requests made before it began, in a
//     fixed order (clear, settings that differ from the last sent, tune,
//     pot request, pause, software paddle, what a release lets go of,
//     load, backspace, modes, close);
//     a request made during a pass waits for the next one. Passes go ahead
//     of queued text. A software paddle change asked for at a time
//     (zarn_directkeyAt) becomes a request when its time comes: the
//     thread sleeps until the first of them.
//   - No byte is ever out of frame on any keyer: the paddle-state report
//     request 00 0F is followed by 13, which a keyer that takes an argument
//     there takes as it, and any other keyer ignores (it is the wake byte),
//     so that nothing after it is swallowed.
//   - A keyer that goes away (end of file, EIO, hang-up) is no longer read.
//     The receive thread reports it once (ZARN_EV_LINEGONE); from then on
//     the keyer counts as not open for requests, queueing and queries, and
//     zarn_close still closes it.
//   - The ring takes text units only: a printable character (0x20 to 0x7E)
//     or a buffered command (0x18 to 0x1F) with all of its arguments. Any
//     other byte would act on the keyer as an immediate command, and is
//     refused (ZARN_ERR_NOTTEXT). A buffered command queued byte by byte
//     waits outside the ring until its arguments are queued too, and then
//     goes out with them back to back; no request pass and no flow stop
//     comes between a command byte and its arguments.
//   - A cancel of the buffered speed (1E) leaves the ring only once the
//     keyer has keyed what went before it (it reports itself idle): keyers
//     that take 1E at once, not at its place in their buffer, would
//     otherwise cancel a speed that has not begun yet.
//
// No busy polling: the receive thread sleeps in poll() on the line and a
// wake-up descriptor; the transmit thread sleeps until a request or queued
// text arrives. Queued bytes go out at once, at least 3 ms apart, and after
// each write the thread waits until the bytes have left the port.
#pragma once

#include "zarnsettings.h"
#include "zarnunit.h"

#include <cstdint>
#include <string>

// Result codes.
enum : int {
    ZARN_OK = 0,
    ZARN_ERR_NOECHO = -1,       // no byte came back from the echo test
    ZARN_ERR_ECHOMISMATCH = -2, // the echo test came back with another byte
    ZARN_ERR_NORESPONSE = -3,   // no revision byte after the open command
    ZARN_ERR_OPEN = -4,         // the port does not exist, is in use or may not be opened
    ZARN_ERR_GETSTATE = -5,     // reading the line settings failed
    ZARN_ERR_SETSTATE = -6,     // the port refused the line settings
    ZARN_ERR_NOTOPEN = -9,      // no keyer is open
    ZARN_ERR_PURGE = -10,       // throwing away received input failed
};

// Event codes of the event handler.
enum : int {
    ZARN_EV_STATUS = 1,   // lParam: status bits 0 to 63
    ZARN_EV_SPEEDPOT = 2, // lParam: speed in WPM (pot offset + curZarns.minwpm, modulo 256)
    ZARN_EV_ECHO = 3,     // lParam: the character, 0x00 to 0x7F
    ZARN_EV_PADDLE = 4,   // lParam: paddle bits 0 to 3 (the bytes 0xDC to 0xDF)
    ZARN_EV_LINEGONE = 5, // lParam: errno of the failed read, 0 for a hang-up; sent once, last
};

// Status bits.
enum : int {
    ZARN_ST_XOFF = 0x01,    // flow stop: no queued text is sent
    ZARN_ST_BREAKIN = 0x02, // the operator took over with the paddle: the ring is dropped
    ZARN_ST_BUSY = 0x04,
    ZARN_ST_TUNE = 0x08,    // tune: the key is held down
    ZARN_ST_BUTTONS = 0x08, // the same bit, in Zarn2 mode: the byte reports the pushbuttons (bits 0, 1, 2, 4)
    ZARN_ST_WAIT = 0x10,
};

// The application's keyer event handler: lCmd is a ZARN_EV_* code, lParam
// its parameter. Called on the receive thread.
using ZarnEventHandler = void (*)(int lCmd, int lParam);
// Installs the event handler (the station does so when it opens); nullptr
// drops the events. One handler; any thread. A handler replaced while the
// receive thread runs may still get the event in hand.
void zarn_setEventHandler(ZarnEventHandler handler);

// Buffered command codes (ZARN_BUF_*), units of queued text and their
// facts (zarn_isChar, zarn_beginsUnit, zarn_unitLength): zarnunit.h.

// ---- serial line ------------------------------------------------------------
// Port N opens $XDG_CONFIG_HOME/vantrel/comN when that exists (even as a
// link to a missing device), else /dev/ttyS<N-1>; exclusively (flock and
// TIOCEXCL), raw, 1200 baud 8N1, DTR on, RTS off; waits 400 ms and throws
// away what was received. 0, -4 (missing, in use, not allowed), -5 (not a
// terminal), -6 or -10. After a failure other than -4 the port stays held
// until zarn_closeComm(). A port already open is closed first.
int zarn_openComm(int comPort);
// Writes exactly dwToWrite bytes: 1, else 0. During the open handshake a
// write gives up when the line has not taken the bytes within 250 ms. Once
// the keyer is open a write waits until its bytes have left the port, with
// no time limit, but gives up when the keyer is being stopped (a close that
// ran out of time, zarn_closeComm) or the line hangs up.
int writeABuffer(const uint8_t *lpBuf, uint32_t dwToWrite);
// Reads exactly dwToRead bytes within the read time-out (250 ms before the
// handshake, 10 ms after): 1, else 0 (also at once when the line hung up).
int readABuffer(uint8_t *lpBuf, uint32_t dwToRead);
// Raise (non-zero) or drop RTS or DTR: 0, -5 (not a line) or -6. A line
// without modem lines (a pseudo-terminal) takes the request as done.
int zarn_setRts(int state);
int zarn_setDtr(int state);
// Modem status bits of zarn_getModemStatus.
enum : uint32_t {
    ZARN_MS_CTS_ON = 0x10,
    ZARN_MS_DSR_ON = 0x20,
    ZARN_MS_RING_ON = 0x40,
    ZARN_MS_RLSD_ON = 0x80, // carrier detect
};
uint32_t zarn_getModemStatus(uint32_t *lpStatus); // non-zero on success, with ZARN_MS_* in *lpStatus
void zarn_directTx(uint8_t ch);
int zarn_directRx(uint8_t *ch);               // 1 with *ch set, else 0 and *ch untouched
// Closes the port without a word to the keyer; an open keyer's threads are
// stopped first (beyond a unit of text being written). Safe when nothing is
// open: the process's end calls it after the release. Caller's thread.
void zarn_closeComm();
// The device path that port N maps to: its link when there is one, else
// the serial port of that number (/dev/ttyS(N-1)).
std::string zarn_portPath(int comPort);
// Port N's link in the configuration folder, there or not.
std::string zarn_portLink(int comPort);
// Where port N's link in the configuration folder leads, as the link says
// it; "" when port N has no link.
std::string zarn_portDevice(int comPort);
// Makes port N's link in the configuration folder lead to device (a path),
// making the folder when needed. A link there is replaced in one step (a
// new link renamed over it), so that an open at the same moment finds the
// old link or the new one; something there that is no link is left alone.
// A line already open stays on its device until the next open. True on
// success; otherwise *why says what failed. Main thread.
bool zarn_setPortDevice(int comPort, const std::string &device, std::string *why);
// Why the last zarn_openComm failed, in words (for the connect log), naming
// the device that the port's link leads to; empty after a success.
std::string zarn_openError();
// The device of the line last opened (for the connect log).
std::string zarn_linePath();

// ---- attachment -------------------------------------------------------------
// The open handshake on an opened port: 0, -1, -2 or -3; on success the
// revision byte is in *pRevision and both threads run. Must only be called
// while no keyer is open. After a failure the port stays open for
// zarn_closeComm(). A write that the line does not take counts as the reply
// it would have brought: -1 during the echo test, -3 after it. A keyer that
// restarts when its port opens (boards that reset as DTR rises) answers
// late: the echo test is tried again, for up to about 2 s, each try with a
// test byte of its own (0x55, then 0x56, ...), so that a late answer to an
// earlier try is never taken for the revision.
int zarn_open(uint8_t *pRevision);
// Sends the pending requests and the close command, drops DTR, closes the
// port: 0, or -9 when no keyer is open. Waits at most 2 s for the transmit
// thread's last pass; a line that has not taken it by then is abandoned (the
// rest is not written). Then stops the receive thread and waits for it,
// serving mt_call() meanwhile, so no event arrives after it returns. Not from
// the receive thread (the event handler).
int zarn_close();
int zarn_getstatus(); // last status bits, or -9
int zarn_getecho();   // oldest unread echoed character, 0 when none, or -9
// How long, in microseconds, the open keyer has sent nothing while text
// waits for it or in it: the ring holds bytes, or its last status said busy
// or flow stop. 0 while nothing waits, or no keyer is open. Any byte from
// the keyer (the answer to zarn_getspeedpot, for one) starts it again.
int64_t zarn_silentWhileBusyUs();
// Waits up to timeoutMs until every request made so far has been written and
// the ring is empty: true then, false on time-out or when no keyer is open.
// It does not serve mt_call(): from the main thread only while no handler
// can be waiting for it (after mt_shutdown).
bool zarn_waitSent(int timeoutMs);
// Called whenever the answer of zarn_xoff() may have changed: the ring fell
// below its low mark or was emptied, or the keyer opened, closed or went
// away. It runs on any thread, possibly with the module's locks held, so it
// must not call into this module. One hook; nullptr removes it.
void zarn_setFlowHook(void (*hook)());

// ---- settings requests (0, or -9 when no keyer is open) ---------------------
// (Here and below, a keyer whose line went away counts as not open.)
int zarn_st_freq(uint8_t value);
int zarn_wpm(uint8_t value);
int zarn_weight(uint8_t value);
int zarn_ptt_leadtail(uint8_t lead, uint8_t tail);
int zarn_setup_speedpot(uint8_t minwpm, uint8_t wpmrange, uint8_t potrange);
int zarn_pincfg(uint8_t value);
int zarn_setfarns(uint8_t value);
int zarn_setmode(uint8_t value);
int zarn_xtnd1st(uint8_t value);
int zarn_kcomp(uint8_t value);
int zarn_keysample(uint8_t value);
int zarn_ditdah_ratio(uint8_t value);

// ---- control requests (0, or -9) --------------------------------------------
int zarn_key(uint8_t state);
int zarn_pause(uint8_t state);
// Every change of the software paddle goes to the keyer, in order, also a
// press and release made between two passes (a burst beyond 16 changes
// between two passes keeps the newest state as its last).
// A state asked for now also drops the changes still to come at their times
// (zarn_directkeyAt).
int zarn_directkey(uint8_t value);
// The software paddle changes to value at atUs, microseconds on the
// monotonic clock (std::chrono::steady_clock): the transmit thread sleeps
// until then and sends it in a pass of its own, or at once when that time
// has passed. Changes go in the order asked for: one asked for a time
// before the last one's goes at that one's time. Up to 64 wait at once
// (ZARN_ERR_FULL beyond); zarn_directkey and zarn_release drop them, and so
// does a close.
int zarn_directkeyAt(uint8_t value, int64_t atUs);
// Drops the queued text at once (a command still waiting for its arguments
// too); the clear command goes in the next pass.
int zarn_clearbuf();
// Each call takes back the newest queued unit at once (a buffered command
// with its arguments as one), or, when nothing is queued, sends one 0x08 in
// the next pass. A unit that lets an output go (18 00, 19 00) is never
// taken back, neither from the ring nor, as the last unit written, by an
// 0x08, and neither is a command whose arguments have not all come:
// ZARN_ERR_KEPT, and nothing changes.
int zarn_backspace();
int zarn_getspeedpot();
int zarn_send_defaults(const ZarnSettings *state);
// Lets go of everything that can key the transmitter, in one pass, with no
// byte that could key it on the way: the ring emptied and the keyer's buffer
// cleared (0A), tune and pause off and the software paddle open (each only
// when it was on; its changes still to come at their times dropped), buffered PTT off (18 00) when a PTT on has gone to the
// keyer since the last release. Keyers read a buffered key-down in two ways,
// as a latch or as a key-down of so many seconds, and 19 00 would be a
// short key-down on the second kind; so when a key-down has gone to the
// keyer since the last release, the keyer's session is restarted instead
// (close and open, 00 03 00 02, whose answer is not an event), which lets
// go of a latched key on the first kind and changes nothing on the second,
// whose clear already ended it; the mode and the paddle-state reports are
// then asked for again as they were.
int zarn_release();

// ---- mode requests (always 0; remembered while no keyer is open) ------------
int zarn_setZarn1mode();
int zarn_setZarn2mode();
int zarn_paddlestat_on();
int zarn_paddlestat_off();
int zarn_set_hi_baud();
int zarn_set_lo_baud();

// ---- queued text and buffered commands (0, or -9) ---------------------------
// A full ring (64 unsent bytes) refuses the byte rather than overwrite an
// unsent one: the result is then ZARN_ERR_FULL. A buffered command is queued
// whole or, when it does not fit, not at all (ZARN_ERR_FULL); its bytes are
// never split by another thread's. zarn_char takes a character (0x20 to
// 0x7E) or a byte of a buffered command: a command byte (0x18 to 0x1F) is
// held until its arguments (any value) have come by further calls, then the
// whole command is queued. Any other byte in place of a unit's first byte is
// refused with ZARN_ERR_NOTTEXT and queues nothing.
enum : int {
    ZARN_ERR_FULL = -11,    // the ring has no room for the unit
    ZARN_ERR_NOTTEXT = -12, // the byte is neither a character nor part of a buffered command
    ZARN_ERR_KEPT = -13,    // a backspace found a unit it must not take back
};
int zarn_char(uint8_t ch);
// Queues a whole unit (zarnunit.h) as it is, or nothing: ZARN_OK,
// ZARN_ERR_FULL, ZARN_ERR_NOTTEXT for what is not a whole unit, or -9.
int zarn_queueUnit(const ZarnUnit &u);
int zarn_buf_ptt(uint8_t state);
int zarn_buf_key(uint8_t state);
int zarn_buf_wait(uint8_t sec);
int zarn_mergechar(uint8_t c1, uint8_t c2);
int zarn_buf_wpm(uint8_t wpm);
int zarn_buf_hscw(uint8_t lpm);
int zarn_cancel_bufwpm();
int zarn_buffered_null();

// 1 while more than 42 bytes wait (until fewer than 21), 0, or -9.
int zarn_xoff();
// The speed last asked of the keyer (zarn_wpm, or the settings record's).
uint8_t zarn_wpmAsked();
