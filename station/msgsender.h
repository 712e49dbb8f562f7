// SPDX-License-Identifier: GPL-3.0-or-later
// The message sender: keys one stored message on a thread of its own.
//
// A stored message is text in which bracketed tokens stand for the keyer's
// buffered commands: [P] PTT on, [N] PTT off, [M] merge the next two
// letters, [X] cancel a buffered speed, [Wnn] wait, [Knn] key down, [Snn]
// buffered speed, [Hnn] high-speed CW. The sender upper-cases each
// character (a line break or tab becomes a space, any other control byte is
// skipped), turns it into bytes with processMsg, keys each byte as typed
// text is keyed (the function openMessageSender was given) and shows in the
// send box each unit the bytes complete: a character as itself, a buffered
// command as its token ([W03]). It paces itself by flow control only, and stops when anyone
// calls stopMessageRun. A run that reaches the end of its text with a
// buffered speed of its own still in force ([S..] without [X] after it)
// ends with a cancel (1E), so that the keyer keys at the shown speed again.
//
// A run that must wait for flow sleeps until a flow source (the keyer, the
// link) or a stop wakes it; it does not poll.
//
// Thread context: startMessageRun and stopMessageRun from the main thread or
// the keyer's receive thread; openMessageSender, closeMessageSender and
// joinMessageSenders from the main thread; processMsg on a sender thread
// (and in tests). Each run walks its own copy of its text, so at most one
// thread walks a message: a stopped run's thread only finishes the character
// in hand (or waits for its error box) and ends.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// The run flag: the number of the running message, 0 for none. Read it
// anywhere; stop a run with stopMessageRun().
extern std::atomic<int> activeMsg;

// One step of the token parser: the bytes that character ch turns into go to
// *p1 and *p2, their number (0, 1 or 2) to *cnt. p1 may point at the
// caller's copy of ch. The parser's state lasts from run to run.
void processMsg(uint8_t ch, uint8_t *p1, uint8_t *p2, uint8_t *cnt);
// The parser starts afresh, in text: a Clear and the link's end, so that a
// token cut there does not swallow the next run's first characters.
void resetMessageParser();

// Starts a run of the message text msgBuf (a message buffer of the
// configuration, read no further than its 256 bytes) as run number, unless a
// run is active or the sender is closed. The text is copied at the start, so
// a message saved meanwhile never reaches the run half-written. Returns true
// when the run started.
bool startMessageRun(int number, const char *msgBuf);

// The case a character is keyed in: a letter upper-case, anything else as
// it is. Any thread.
uint8_t keyCase(uint8_t ch);

// Stops the running message before its next character (activeMsg becomes 0);
// a run waiting for flow wakes and ends. When it returns, no further byte of
// the run is keyed (a step being keyed is waited for), so a release that
// follows comes after the run's last byte. Not from the sender's keyByte.
void stopMessageRun();

// Runs may start (the program's start); each byte of a run goes to keyByte
// (actions.h: act_keyByte), on the sender's thread; keyByte must not wait
// for the main thread. It returns the text that shows what the byte
// completed, which the sender shows in the send box itself afterwards.
using MsgKeyByte = std::string (*)(uint8_t);
void openMessageSender(MsgKeyByte keyByte);
// No run may start from now on, and the running one stops (the program's
// end). Its thread may still be finishing a character: see below.
void closeMessageSender();
// Waits for every sender thread to end. Main thread.
void joinMessageSenders();
