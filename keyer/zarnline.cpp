// SPDX-License-Identifier: GPL-3.0-or-later
// The keyer's serial port: which device a port number means, opening and
// setting up the line, the two transfer primitives, the modem lines.
#include "zarnint.h"
#include "zarnmgr.h"

#include "platform/devpolicy.h"
#include "platform/paths.h"
#include "platform/serial.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<int> hComm{-1};       // the open line; -1 without one
std::atomic<int> txAbortFd{-1};   // eventfd: readable once writes must give up (close time-out, exit)
std::atomic<int> rxStopFd{-1};    // eventfd: readable once the receive thread must end
std::atomic<bool> handshaking{true}; // the transfers' time limits: the handshake's, or an open keyer's
std::string openError;            // why the last zarn_openComm failed, for the connect log (main thread)
std::string linePath;             // the device of the open line; set before the keyer's threads start

// Stale input is thrown away this long after the line is set up, so that
// what a keyer already talking sent before the open is gone.
constexpr auto SETTLE_TIME = std::chrono::milliseconds(400);

// Records why the open failed and hands back its result code.
int openFailed(int code, const std::string &why)
{
    openError = why;
    return code;
}

// The system's reason, and what to do about it: a device policy (a
// service's DeviceAllow=) names the device it refused, with the number the
// policy must allow; a refusal by the device's permissions asks for the
// group that owns serial devices.
std::string reasonFor(const std::string &path, int err)
{
    std::string why = std::strerror(err);
    DevRefused refused;
    if (devpolicy_refused(path, err, &refused))
        why += " (the device policy refuses " + refused.device + ", character device " +
               std::to_string(refused.major) + ":" + std::to_string(refused.minor) +
               ": a service's DeviceAllow= must allow char-" + std::to_string(refused.major) + ")";
    else if (err == EACCES || err == EPERM)
        why += " (is the user in the dialout group?)";
    return why;
}

// A port for a message: its path and, for a link, the device it leads to
// (and the device behind that, when the target is a link itself, as the
// names in /dev/serial/by-id are). A missing or busy device is then named,
// not only the link in the configuration folder.
std::string describedPort(const std::string &path)
{
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
    if (ec)
        return path;
    std::string text = path + " (a link to " + target.string();
    const std::filesystem::path device = std::filesystem::canonical(path, ec);
    if (!ec && device != target)
        text += ", which is " + device.string();
    return text + ")";
}

// A failure on the open line: "BEFORE PORT AFTER: reason", with errno read
// before the port's description can change it.
int lineFailed(int code, const std::string &path, const char *before, const char *after)
{
    const std::string reason = std::strerror(errno);
    return openFailed(code, before + describedPort(path) + after + ": " + reason);
}


void signalFd(int fd)
{
    const uint64_t one = 1;
    if (fd >= 0)
        (void)!write(fd, &one, sizeof one);
}

void closeFd(std::atomic<int> &fd)
{
    const int old = fd.exchange(-1);
    if (old >= 0)
        close(old);
}

} // namespace

std::string zarn_portLink(int comPort) { return paths_configDir() + "/com" + std::to_string(comPort); }

std::string zarn_portPath(int comPort)
{
    // The link in the configuration folder wins whenever it is there, even
    // when it leads nowhere: a missing device is then reported by its name
    // instead of quietly opening another port.
    const std::string link = zarn_portLink(comPort);
    std::error_code ec;
    if (std::filesystem::symlink_status(link, ec).type() != std::filesystem::file_type::not_found && !ec)
        return link;
    // The port number comes from the file unchecked; counting in 64 bits
    // keeps the lowest number from overflowing.
    return "/dev/ttyS" + std::to_string(static_cast<int64_t>(comPort) - 1);
}

std::string zarn_portDevice(int comPort)
{
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink(zarn_portLink(comPort), ec);
    return ec ? std::string() : target.string();
}

bool zarn_setPortDevice(int comPort, const std::string &device, std::string *why)
{
    namespace fs = std::filesystem;
    const std::string link = zarn_portLink(comPort);
    const std::string fresh = link + ".new"; // renamed over the link once made
    std::error_code ec;
    const fs::file_type there = fs::symlink_status(link, ec).type();
    if (there != fs::file_type::not_found && there != fs::file_type::symlink) {
        *why = link + " is not a link: it stays as it is";
        return false;
    }
    fs::create_directories(paths_configDir(), ec);
    fs::remove(fresh, ec);
    fs::create_symlink(device, fresh, ec);
    if (!ec)
        fs::rename(fresh, link, ec);
    if (ec) {
        *why = "cannot make " + link + " lead to " + device + ": " + ec.message();
        fs::remove(fresh, ec);
        return false;
    }
    return true;
}

std::string zarn_openError() { return openError; }

std::string zarn_linePath() { return linePath; }

int zarn_openComm(int comPort)
{
    zarn_closeComm(); // one port per process
    openError.clear();
    const std::string path = zarn_portPath(comPort);
    linePath = path;
    const int fd = serial_open(path.c_str());
    if (fd < 0) {
        const int err = errno;
        if (err == EBUSY)
            return openFailed(ZARN_ERR_OPEN, describedPort(path) + " is in use by another program");
        return openFailed(ZARN_ERR_OPEN, "cannot open " + describedPort(path) + ": " + reasonFor(path, err));
    }
    hComm = fd;
    txAbortFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    rxStopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (txAbortFd < 0 || rxStopFd < 0) {
        const int err = errno;
        zarnline_release();
        return openFailed(ZARN_ERR_OPEN, "cannot open " + describedPort(path) + ": " + reasonFor(path, err));
    }
    handshaking = true;

    termios t;
    if (!serial_getSettings(fd, &t))
        return lineFailed(ZARN_ERR_GETSTATE, path, "", " is not a serial port");
    if (!serial_setRaw(fd, &t, B1200))
        return lineFailed(ZARN_ERR_SETSTATE, path, "", " refused the line settings");
    if (!serial_setModemLine(fd, TIOCM_DTR, true) || !serial_setModemLine(fd, TIOCM_RTS, false))
        return lineFailed(ZARN_ERR_SETSTATE, path, "", " refused the modem lines");
    serial_askLowLatency(fd);
    std::this_thread::sleep_for(SETTLE_TIME);
    if (!serial_flushInput(fd))
        return lineFailed(ZARN_ERR_PURGE, path, "cannot clear the input of ", "");
    return ZARN_OK;
}

int writeABuffer(const uint8_t *lpBuf, uint32_t dwToWrite)
{
    const bool opening = handshaking;
    const int limitMs = opening ? ZARN_WRITE_TIMEOUT_OPENING_MS : -1;
    return serial_write(hComm, lpBuf, dwToWrite, txAbortFd, limitMs, !opening) ? 1 : 0;
}

int readABuffer(uint8_t *lpBuf, uint32_t dwToRead)
{
    const int limitMs = handshaking ? ZARN_READ_TIMEOUT_OPENING_MS : ZARN_READ_TIMEOUT_OPEN_MS;
    return serial_read(hComm, lpBuf, dwToRead, limitMs) == dwToRead ? 1 : 0;
}

// Raises or drops one modem line after checking that the port is a line.
static int zarn_setModemLine(int line, int state)
{
    termios t;
    if (!serial_getSettings(hComm, &t))
        return ZARN_ERR_GETSTATE;
    return serial_setModemLine(hComm, line, state != 0) ? ZARN_OK : ZARN_ERR_SETSTATE;
}

int zarn_setRts(int state) { return zarn_setModemLine(TIOCM_RTS, state); }

int zarn_setDtr(int state) { return zarn_setModemLine(TIOCM_DTR, state); }

uint32_t zarn_getModemStatus(uint32_t *lpStatus)
{
    int bits;
    if (!serial_getModemLines(hComm, &bits))
        return 0;
    static constexpr struct {
        int line;
        uint32_t status;
    } STATUS_LINES[] = {
        {TIOCM_CTS, ZARN_MS_CTS_ON},
        {TIOCM_DSR, ZARN_MS_DSR_ON},
        {TIOCM_RI, ZARN_MS_RING_ON},
        {TIOCM_CD, ZARN_MS_RLSD_ON},
    };
    uint32_t status = 0;
    for (const auto &s : STATUS_LINES)
        if (bits & s.line)
            status |= s.status;
    *lpStatus = status;
    return 1;
}

void zarn_directTx(uint8_t ch) { writeABuffer(&ch, 1); }

int zarn_directRx(uint8_t *ch)
{
    uint8_t b;
    if (!readABuffer(&b, 1))
        return 0;
    *ch = b;
    return 1;
}

void zarnline_setHandshaking(bool on) { handshaking = on; }

int zarnline_fd() { return hComm; }

int zarnline_rxStopFd() { return rxStopFd; }

void zarnline_stopReceiver() { signalFd(rxStopFd); }

void zarnline_abortWrites()
{
    signalFd(txAbortFd);
    // A write already handed to the driver may be waiting in tcdrain for a
    // line that no longer moves; throwing the output away ends that wait.
    if (hComm >= 0)
        serial_flushOutput(hComm);
}

void zarnline_release()
{
    const int line = hComm.exchange(-1);
    if (line >= 0)
        serial_close(line);
    closeFd(txAbortFd);
    closeFd(rxStopFd);
}
