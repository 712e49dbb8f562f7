// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated Zarn keyer.
#include "model.h"

#include "command.h"
#include "outputs.h"
#include "paddlekeying.h"
#include "simlog.h"
#include "textkeying.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Positions in the 15-byte settings record, in the order of the load command.
enum : int {
    SET_MODEREG, SET_SPEED, SET_STCONST, SET_WEIGHT, SET_LEADIN, SET_TAIL, SET_MINWPM, SET_WPMRANGE,
    SET_XTND, SET_KCOMP, SET_FARNS, SET_SAMPADJ, SET_RATIO, SET_PINCFG, SET_POTRANGE, SET_COUNT
};

// Bits of the mode register the model acts on.
enum : uint8_t {
    MODE_PADDLE_ECHO = 0x40,
    MODE_SWAP = 0x08,
    MODE_SERIAL_ECHO = 0x04,
};

// Status bits.
enum : int {
    ST_XOFF = 0x01,
    ST_BREAKIN = 0x02,
    ST_BUSY = 0x04,
    ST_BUTTONS = 0x08,
    ST_WAIT = 0x10,
};

constexpr uint8_t STATUS_BYTE = 0xC0;
constexpr uint8_t POT_BYTE = 0x80;
constexpr uint8_t PADDLE_BYTE = 0xDC;

// Immediate commands that set one settings field.
struct FieldCommand {
    uint8_t code;
    int field;
};
constexpr FieldCommand kFieldCommands[] = {
    {CMD_SIDETONE, SET_STCONST}, {CMD_SPEED, SET_SPEED},         {CMD_WEIGHT, SET_WEIGHT},
    {CMD_PINCFG, SET_PINCFG},    {CMD_FARNSWORTH, SET_FARNS},    {CMD_MODE, SET_MODEREG},
    {CMD_EXTENSION, SET_XTND},   {CMD_COMPENSATION, SET_KCOMP},  {CMD_SAMPLING, SET_SAMPADJ},
    {CMD_RATIO, SET_RATIO},
};

// The record of a fresh keyer, until the host loads its own.
constexpr uint8_t kFirstSettings[SET_COUNT] = {0x00, 0x10, 0x05, 0x32, 0x00, 0x00, 0x05, 0x14,
                                               0x00, 0x00, 0x00, 0x32, 0x32, 0x00, 0xFF};

// How long 00 0F waits for its argument byte (with reportArg).
constexpr SimTime kReportArgumentWait = 5000000;

} // namespace

static SimOptions config;           // revision, handshake behaviour, buffer and thresholds
static uint8_t settings[SET_COUNT]; // the settings record as the host last set it
static bool hostOpen = false;       // between the open and the close command: the host is served
static bool zarn2 = false;          // Zarn2 mode: pushbuttons are reported
static bool paddleReports = false;  // paddle-state bytes are sent
static const char *baudSetting = "-"; // the last baud command, recorded only
static bool paused = false;         // 06 01: no new character is started
static bool tuning = false;         // 0B 01: key down, no new character is started
static int handPaddles = 0;         // the operator's paddles (REPORT_L | REPORT_R)
static int softPaddles = 0;         // the host's software paddle (14), same bits
static int closedPaddles = 0;       // PADDLE_DIT | PADDLE_DAH keyed from both, after swap
static int heldButtons = 0;         // bit n-1 for button n
static int potWpm = 20;             // where the speed pot stands
static int lastPotByte = -1;        // the pot byte last sent, to send only when it changes
static int reportedStatus = 0;      // the status bits last sent
static bool xoff = false;           // flow stop, with hysteresis between the thresholds
static bool breakin = false;        // the paddles took over from the text
static long droppedBytes = 0;       // text bytes that found the buffer full
static SimTime reportArgDeadline = SIM_NEVER; // when a 00 0F still without its argument is given up
static SimTime deafUntil = 0;       // after a restart, received bytes are dropped until then

static int potOffset() { return std::clamp(potWpm - settings[SET_MINWPM], 0, 63); }

// The keying speed when no buffered speed is in force: --wpm, else the set
// speed, or with speed 0 the pot's.
static int baseWpm()
{
    if (config.fixedWpm)
        return config.fixedWpm;
    return settings[SET_SPEED] ? settings[SET_SPEED] : settings[SET_MINWPM] + potOffset();
}

// The status bits now, as the answer to 15 gives them.
static int statusBits()
{
    const bool busy = text_busy() || paddle_busy() || tuning;
    return (xoff ? ST_XOFF : 0) | (breakin ? ST_BREAKIN : 0) | (busy ? ST_BUSY : 0) |
           (text_waiting() ? ST_WAIT : 0);
}

// The bits of a status byte sent on its own: with waitOnRequest never the
// wait bit, so that a change of it alone sends nothing.
static int unsolicitedBits() { return statusBits() & (config.waitOnRequest ? ~ST_WAIT : ~0); }

static void sendStatus(SimOut *out, int bits)
{
    reportedStatus = unsolicitedBits();
    out->push_back(static_cast<uint8_t>(STATUS_BYTE | bits));
}

static void sendPot(SimOut *out)
{
    lastPotByte = POT_BYTE | potOffset();
    out->push_back(static_cast<uint8_t>(lastPotByte));
}

static void updateXoff()
{
    if (text_bytes() > config.xoffHigh)
        xoff = true;
    else if (text_bytes() < config.xoffLow)
        xoff = false;
}

// A 00 0F whose argument has not come by t is given up: the next byte is in
// command position again.
static void giveUpReportArgument(SimTime t)
{
    if (reportArgDeadline > t)
        return;
    reportArgDeadline = SIM_NEVER;
    cmd_reset();
    log_note("no argument for 00 0F within 5 s, given up");
}

// Runs everything up to t, which is no later than the next event.
static void advanceTo(SimTime t, std::string *keyed, std::string *signs)
{
    giveUpReportArgument(t);
    const size_t before = signs->size();
    paddle_advance(t, baseWpm(), signs);
    for (size_t i = before; i < signs->size(); ++i)
        log_sign(t, (*signs)[i]);
    if (!paddle_busy())
        breakin = false;
    const bool closedHolds = !hostOpen && !config.openKeepsOutputs;
    text_advance(t, baseWpm(), paused || tuning || paddle_busy() || closedHolds, keyed);
    outputs_advance(t);
}

// Brings the keying up to now, echoes what was keyed and reports a changed
// status. It goes from one event to the next, so that the outputs change in
// the order of their times when text and paddle keying overlap.
static void settle(SimTime now, SimOut *out)
{
    std::string keyed, signs;
    for (SimTime t = -1; t < now;) {
        const SimTime next = model_nextEvent();
        t = next > t && next < now ? next : now;
        advanceTo(t, &keyed, &signs);
    }
    outputs_flush();
    updateXoff();
    if (!hostOpen)
        return;
    if (settings[SET_MODEREG] & MODE_SERIAL_ECHO)
        out->insert(out->end(), keyed.begin(), keyed.end());
    if (settings[SET_MODEREG] & MODE_PADDLE_ECHO)
        out->insert(out->end(), signs.begin(), signs.end());
    if (unsolicitedBits() != reportedStatus)
        sendStatus(out, unsolicitedBits());
}

// Turns the operator's and the host's paddles into dit and dah contacts.
// A new contact while text is being sent is a break-in: the text is dropped.
static void applyPaddles(SimTime now)
{
    const int both = handPaddles | softPaddles;
    const bool swap = settings[SET_MODEREG] & MODE_SWAP;
    const int left = swap ? PADDLE_DAH : PADDLE_DIT;
    const int right = swap ? PADDLE_DIT : PADDLE_DAH;
    const int closed = (both & REPORT_L ? left : 0) | (both & REPORT_R ? right : 0);
    if ((closed & ~closedPaddles) && text_pending()) {
        text_clear(now);
        breakin = true;
    }
    closedPaddles = closed;
    paddle_set(closed, now, baseWpm());
}

static void setTune(bool on, SimTime now)
{
    tuning = on;
    outputs_tune(on, now);
}

// The keyer forgets the host's session, not its settings.
static void forgetSession(SimTime now)
{
    zarn2 = paddleReports = paused = breakin = xoff = false;
    setTune(false, now);
    softPaddles = 0;
    reportedStatus = 0;
    lastPotByte = -1;
    text_reset(config.bufferSize, now);
    applyPaddles(now);
}

// Host mode starts or ends: the session ends with it, unless openKeepsOutputs.
static void setHostMode(bool open, SimTime now)
{
    hostOpen = open;
    if (!config.openKeepsOutputs)
        forgetSession(now);
}

void model_init(const SimOptions &opts)
{
    config = opts;
    std::memcpy(settings, kFirstSettings, sizeof settings);
    potWpm = opts.potWpm;
    outputs_init(opts.pttTailMs);
    text_setRules({opts.timedKey, opts.echoAfterGap});
    cmd_setReportArgument(opts.reportArg);
    cmd_reset();
    paddle_reset();
    forgetSession(0);
}

void model_restart(SimTime now, SimOut *out)
{
    settle(now, out);
    cmd_reset();
    reportArgDeadline = SIM_NEVER;
    paddle_stop(now);
    hostOpen = false;
    forgetSession(now);
    outputs_release(now); // a PTT tail too: the board lets go of everything
    outputs_flush();
    deafUntil = now + SimTime{config.startDelayMs} * 1000;
    log_note("the line was opened: restarting, bytes ignored for " + std::to_string(config.startDelayMs) + " ms");
}

static void doAdmin(const SimCommand &cmd, SimTime now, SimOut *out)
{
    switch (cmd.code) {
    case ADMIN_ECHO_TEST:
        if (config.echoTest != EchoTest::None)
            out->push_back(config.echoTest == EchoTest::Right ? cmd.args[0] : cmd.args[0] ^ 0x01);
        break;
    case ADMIN_OPEN:
        setHostMode(true, now);
        if (!config.silentOpen)
            out->push_back(static_cast<uint8_t>(config.revision));
        break;
    case ADMIN_CLOSE:
        setHostMode(false, now);
        break;
    case ADMIN_ZARN1:
    case ADMIN_ZARN2:
        zarn2 = cmd.code == ADMIN_ZARN2;
        break;
    case ADMIN_REPORTS_ON:
        paddleReports = !config.noPaddleReports;
        break;
    case ADMIN_REPORTS_OFF:
        paddleReports = false;
        break;
    default: // ADMIN_LOW_BAUD, ADMIN_HIGH_BAUD
        baudSetting = cmd.code == ADMIN_HIGH_BAUD ? "high" : "low";
        break;
    }
}

// With clearReleases, 0A also lets go of everything the host holds: the
// outputs of 18 and 19, tune, pause and the software paddle, whose sign
// ends at once unless the operator's paddles are closed.
static void releaseOnClear(SimTime now)
{
    text_release(now);
    setTune(false, now);
    paused = false;
    softPaddles = 0;
    if (handPaddles == 0)
        paddle_stop(now);
    applyPaddles(now);
}

// Immediate commands that are no plain settings field.
static void doControl(const SimCommand &cmd, SimTime now, SimOut *out)
{
    const uint8_t arg = cmd.args[0];
    switch (cmd.code) {
    case CMD_LEADTAIL:
        settings[SET_LEADIN] = cmd.args[0];
        settings[SET_TAIL] = cmd.args[1];
        break;
    case CMD_POT_SETUP:
        settings[SET_MINWPM] = cmd.args[0];
        settings[SET_WPMRANGE] = cmd.args[1];
        settings[SET_POTRANGE] = cmd.args[2];
        break;
    case CMD_LOAD:
        std::memcpy(settings, cmd.args, sizeof settings);
        break;
    case CMD_PAUSE:
        paused = arg != 0;
        break;
    case CMD_TUNE:
        setTune(arg != 0, now);
        break;
    case CMD_POT_REQUEST:
        sendPot(out);
        break;
    case CMD_BACKSPACE:
        text_backspace();
        break;
    case CMD_CLEAR:
        text_clear(now);
        if (config.clearReleases)
            releaseOnClear(now);
        break;
    case CMD_SOFT_PADDLE:
        softPaddles = arg & (REPORT_L | REPORT_R);
        applyPaddles(now);
        break;
    default: // CMD_STATUS_REQUEST: the state as it is now
        settle(now, out);
        sendStatus(out, statusBits());
        break;
    }
}

static void doImmediate(const SimCommand &cmd, SimTime now, SimOut *out)
{
    for (const FieldCommand &f : kFieldCommands) {
        if (f.code == cmd.code) {
            settings[f.field] = cmd.args[0];
            return;
        }
    }
    doControl(cmd, now, out);
}

static std::string hex(uint8_t byte)
{
    char text[4];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

static void queueText(const SimCommand &cmd)
{
    if (!text_push(cmd)) {
        ++droppedBytes;
        log_note("buffer full, dropped " + hex(cmd.code));
    }
}

// With reportArg, the time 00 0F waits for its argument starts with it and
// ends with the argument.
static void watchReportArgument(SimTime now)
{
    if (!cmd_awaitingReportArgument())
        reportArgDeadline = SIM_NEVER;
    else if (reportArgDeadline == SIM_NEVER)
        reportArgDeadline = now + kReportArgumentWait;
}

void model_receive(uint8_t byte, SimTime now, SimOut *out)
{
    if (now < deafUntil) {
        log_note("starting up, ignored " + hex(byte));
        return;
    }
    giveUpReportArgument(now); // a byte after the wait is in command position
    SimCommand cmd;
    const bool whole = cmd_feed(byte, &cmd);
    watchReportArgument(now);
    if (!whole)
        return;
    settle(now, out); // what was due before this command happens first
    switch (cmd.kind) {
    case CmdKind::Admin:
        doAdmin(cmd, now, out);
        break;
    case CmdKind::Ignored:
        break;
    case CmdKind::Unknown:
        log_note("unknown command byte " + hex(cmd.code));
        break;
    case CmdKind::UnknownAdmin:
        log_note("unknown admin command 00 " + hex(cmd.code));
        break;
    default:
        if (!hostOpen)
            log_note("host mode closed, ignored " + hex(cmd.code));
        else if (cmd.kind == CmdKind::Immediate)
            doImmediate(cmd, now, out);
        else if (cmd.code == BUF_CANCEL_SPEED && config.immediateCancel)
            text_cancelSpeed();
        else
            queueText(cmd);
        break;
    }
    settle(now, out);
}

void model_advance(SimTime now, SimOut *out) { settle(now, out); }

SimTime model_nextEvent()
{
    return std::min({text_nextEvent(), paddle_nextEvent(), outputs_nextEvent(), reportArgDeadline});
}

void model_setPaddles(int paddles, SimTime now, SimOut *out)
{
    settle(now, out);
    if (paddles == handPaddles)
        return;
    handPaddles = paddles;
    if (hostOpen && paddleReports)
        out->push_back(static_cast<uint8_t>(PADDLE_BYTE | paddles));
    applyPaddles(now);
    settle(now, out);
}

void model_setPot(int wpm, SimTime now, SimOut *out)
{
    settle(now, out);
    if (wpm == potWpm)
        return;
    potWpm = wpm;
    if (hostOpen && (POT_BYTE | potOffset()) != lastPotByte)
        sendPot(out);
}

// Pushbutton n as its bit in the status byte.
static int buttonBits(int buttons)
{
    static const int kBits[4] = {0x01, 0x02, 0x04, 0x10};
    int bits = 0;
    for (int n = 0; n < 4; ++n)
        if (buttons & (1 << n))
            bits |= kBits[n];
    return bits;
}

void model_setButtons(int buttons, SimTime now, SimOut *out)
{
    settle(now, out);
    if (buttons == heldButtons)
        return;
    heldButtons = buttons;
    if (!hostOpen || !zarn2)
        return;
    out->push_back(static_cast<uint8_t>(STATUS_BYTE | ST_BUTTONS | buttonBits(buttons)));
    // The report took the place of the status in the host's view; say it again.
    if (buttons == 0 && unsolicitedBits() != 0)
        sendStatus(out, unsolicitedBits());
}

bool model_hostOpen() { return hostOpen; }

static std::string paddleText(int paddles)
{
    std::string text = std::string(paddles & REPORT_L ? "L" : "") + (paddles & REPORT_R ? "R" : "");
    return text.empty() ? "-" : text;
}

std::string model_describe()
{
    std::string buttons;
    for (int n = 0; n < 4; ++n)
        if (heldButtons & (1 << n))
            buttons += static_cast<char>('1' + n);
    std::string record;
    for (uint8_t b : settings)
        record += hex(b);
    return std::string("open=") + (hostOpen ? "1" : "0") + " mode=" + (zarn2 ? "2" : "1") +
           " revision=" + std::to_string(config.revision) + " reports=" + (paddleReports ? "1" : "0") +
           " baudcmd=" + baudSetting + " speed=" + std::to_string(settings[SET_SPEED]) +
           " wpm=" + std::to_string(baseWpm()) + " pot=" + std::to_string(potWpm) +
           " minwpm=" + std::to_string(settings[SET_MINWPM]) + " modereg=" + hex(settings[SET_MODEREG]) +
           " paused=" + (paused ? "1" : "0") + " tune=" + (tuning ? "1" : "0") +
           " paddles=" + paddleText(handPaddles) + " soft=" + paddleText(softPaddles) +
           " buttons=" + (buttons.empty() ? "-" : buttons) + " buffer=" + std::to_string(text_bytes()) +
           " dropped=" + std::to_string(droppedBytes) + " status=" + hex(static_cast<uint8_t>(statusBits())) + " " +
           text_describe() + " settings=" + record;
}
