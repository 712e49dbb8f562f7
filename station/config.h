// SPDX-License-Identifier: GPL-3.0-or-later
// The station configuration: the record zarnf, its file, the immutable copy
// of it that other threads read, and the names of the program's files.
//
// The file is the record's raw little-endian image, exactly 1824 bytes, with
// no header, version or checksum; the layout never changes, so any station's
// file can be copied in and works unchanged. Fields are not range-checked on
// load.
//
// The record is a value: nobody changes it field by field. Whoever changes
// the configuration (the setup dialog, the message editor, the speed
// controls) makes a new record and hands it to station_applyConfig
// (station/applyconfig.h), which stores it here with config_store.
//
// Thread context: zarnf is read and replaced on the main thread only. Other
// threads (the keyer's receive thread, a message sender) never read zarnf:
// they take config_snapshot(), a record that never changes once published,
// and read as many fields of it as they like as one consistent set.
#pragma once

#include "keyer/zarnsettings.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Bits of StationConfig::netCfg.
enum : int32_t {
    NETCFG_MODE_MASK = 0x03,      // network mode: 0 off, or one of the two below
    NETCFG_CLIENT = 0x01,
    NETCFG_SERVER = 0x02,
    NETCFG_NO_LOCAL_PORT = 0x04,  // the local keyer's port is not opened
    NETCFG_REMOTE_SIDETONE = 0x08,
    NETCFG_IP_OVERRIDE = 0x10,
    NETCFG_LETTER_PADDLE = 0x20,
    NETCFG_ROLE = 0xC0,           // station role
    ROLE_CONVERSE = 0x00,
    ROLE_CONTROLPOINT = 0x80,
    ROLE_REMOTESIDE = 0x40,
};

enum { MSG_BUF_SIZE = 256, CONFIG_FILE_SIZE = 1824 };

// The keyer's mode register as a station of this role runs it: a remote
// side's keyer echoes what it keys from the line (its operator is at the
// other end), a control point's and a converse station's echo their paddles.
uint8_t modeRegForRole(uint8_t modereg, int32_t role);

struct StationConfig {
    int32_t comPort;            // port of the local keyer, 1 to 16
    int32_t remoteComPort;      // kept at 1; nothing reads it
    ZarnSettings zarnState;     // the keyer settings
    uint8_t align;              // carries whatever the file held
    int32_t netCfg;             // NETCFG_* bits
    char IPaddress[256];        // peer address (client) or bind address (server with override)
    int32_t IPport;             // TCP port; low 16 bits used
    char msg1Buf[MSG_BUF_SIZE]; // memory messages M1 to M6
    char msg2Buf[MSG_BUF_SIZE];
    char msg3Buf[MSG_BUF_SIZE];
    char msg4Buf[MSG_BUF_SIZE];
    char msg5Buf[MSG_BUF_SIZE];
    char msg6Buf[MSG_BUF_SIZE];
};
static_assert(sizeof(StationConfig) == CONFIG_FILE_SIZE);
static_assert(offsetof(StationConfig, remoteComPort) == 4 && offsetof(StationConfig, zarnState) == 8 &&
              offsetof(StationConfig, align) == 23 && offsetof(StationConfig, netCfg) == 24 &&
              offsetof(StationConfig, IPaddress) == 28 && offsetof(StationConfig, IPport) == 284 &&
              offsetof(StationConfig, msg1Buf) == 288 && offsetof(StationConfig, msg2Buf) == 544 &&
              offsetof(StationConfig, msg6Buf) == 1568);
static_assert(std::endian::native == std::endian::little, "the file is the record's little-endian image");

// The station's configuration as the main thread sees it; only config_store
// changes it.
extern const StationConfig &zarnf;
extern std::string szConfigName; // the station configuration file
extern std::string szHelpName;   // the program's help page
extern std::string szAllowName;  // a server's allow list (link/allowlist.h)
extern std::string szOSname;     // the operating system's name (os-release)

// Makes cfg the station's configuration: zarnf becomes cfg, and a copy of it
// is published for config_snapshot. Main thread.
void config_store(const StationConfig &cfg);

// The configuration as last stored, for any thread: a record that nobody
// changes, kept alive for as long as the caller holds it. Never blocks for
// longer than the copy of a pointer (a store holds its lock no longer).
std::shared_ptr<const StationConfig> config_snapshot();

// Derives the file names: the configuration and the allow list in the
// configuration folder (platform/paths.h), the help page beside the program.
void deriveFileNames();

// Stores the record read from the file, or the first-start values (and
// creates the file) when it cannot be opened. A short file replaces the
// leading part of the record only. Anything but a regular file (a folder,
// FIFO or device) is a read failure, and nothing blocks. Returns 1, or 0
// after a read failure, which is reported in a message box ("Read config
// file failed.", caption "Error") and leaves the record as it was. Main
// thread.
int loadConfigFile();

// Writes zarnf whole into a new file beside the old one, which it then
// replaces, keeping its permissions (a link in the file's place stays and the
// file it leads to is replaced); creates the configuration folder when it is
// missing. A file that cannot be created (the folder takes no new file) or is
// read-only is silently skipped and counts as success. A failed write, or
// anything but a regular file in the file's place, shows "Save State
// Failed." and returns 0; the old file is then left as it was. Main thread.
int saveState();

// The first-start values of the whole record.
void setFirstStartConfig(StationConfig *cfg);
