// SPDX-License-Identifier: GPL-3.0-or-later
// The keyer setup dialog: its lists and the codings behind them (the keyer's
// port among the serial devices present), the opening, the enabling
// reactions and Done.
#include "setupdlg.h"

#include "keyer/zarnmgr.h"
#include "platform/serialports.h"
#include "resources/ids.h"
#include "station/applyconfig.h"
#include "station/appstate.h"
#include "station/keyerstate.h"
#include "station/msgsender.h"
#include "station/speed.h"
#include "view.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- the settings and their codings, as data -------------------------------

// A setting box: its field, the numbers it takes, and what a refused number
// says. In the order Done tests them.
struct SettingBox {
    int id;
    uint8_t ZarnSettings::*field;
    unsigned low, high;
    bool zeroToo; // 0 is taken besides low to high
    const char *refused;
};
const SettingBox settingBoxes[] = {
    {IDC_SET_WEIGHT, &ZarnSettings::weight, 10, 90, false, "Weight must be between 10 and 90"},
    {IDC_SET_LEADIN, &ZarnSettings::leadin, 0, 250, false, "LeadIn can't be greater than 250"},
    {IDC_SET_TAIL, &ZarnSettings::tail, 0, 250, false, "Tail can't be greater than 250"},
    {IDC_SET_XTND, &ZarnSettings::xtnd, 0, 250, false, "Xtnd can't be greater than 250"},
    {IDC_SET_COMP, &ZarnSettings::kcomp, 0, 250, false, "Kcomp can't be greater than 250"},
    {IDC_SET_FARNS, &ZarnSettings::farns, 10, 99, true, "Farns can't be greater than 99"},
    {IDC_SET_SAMPLE, &ZarnSettings::sampadj, 10, 90, false, "SampAdj must be between 10 and 90"},
    {IDC_SET_RATIO, &ZarnSettings::ditdahratio, 33, 66, false, "Dit/Dah Ratio must be between 33 and 66"},
};

// A check box bound to one bit; an inverted box is ticked while the bit is 0.
struct BitBox {
    int id;
    int32_t mask;
    bool inverted;
};
// modereg bits that Done always stores.
const BitBox modeBoxes[] = {
    {IDC_SET_SWAP, MODE_SWAP, false},
    {IDC_SET_AUTOSPACE, MODE_AUTOSPACE, false},
    {IDC_SET_CTSPACING, MODE_CT_SPACING, false},
    {IDC_SET_PADDLEDOG, MODE_PADDLE_DOG_OFF, true},
};
// modereg bits that the boxes set only while the network is off.
const BitBox echoBoxes[] = {
    {IDC_SET_PADDLEECHO, MODE_PADDLE_ECHO, false},
    {IDC_SET_SERIALECHO, MODE_SERIAL_ECHO, false},
};
const BitBox netBoxes[] = {
    {IDC_SET_PORTENABLE, NETCFG_NO_LOCAL_PORT, true},
    {IDC_SET_REMOTESIDETONE, NETCFG_REMOTE_SIDETONE, false},
    {IDC_SET_IPOVERRIDE, NETCFG_IP_OVERRIDE, false},
    {IDC_SET_LETTERPADDLE, NETCFG_LETTER_PADDLE, false},
};

enum { UNCHANGED = -1 };

struct KeyerMode {
    const char *entry;
    uint8_t mode;  // modereg bits 5-4
    int ultimatic; // pincfg bits 7-6, or UNCHANGED
};
const KeyerMode keyerModes[] = {
    {"Iambic A", 0x10, UNCHANGED}, {"Iambic B", 0x00, UNCHANGED}, {"Ultimatic", 0x20, 0x00},
    {"UltimDah", 0x20, 0x80},      {"UltimDit", 0x20, 0x40},      {"VibroBug", 0x30, UNCHANGED},
};

const char *const hangTimes[] = {"1.0 Word", "1.3 Word", "1.6 Word", "2.0 Word"};

struct Role {
    const char *entry;
    int32_t bits; // netCfg bits 7-6
};
const Role roles[] = {
    {"Converse", ROLE_CONVERSE},
    {"ControlPoint", ROLE_CONTROLPOINT},
    {"RemoteSide", ROLE_REMOTESIDE},
};

const char *const tones[] = {"4000 Hz", "2000 Hz", "1333 Hz", "1000 Hz", "800 Hz",
                             "666 Hz",  "571 Hz",  "500 Hz",  "444 Hz",  "400 Hz"};

struct Output {
    const char *entry;
    uint8_t bits; // pincfg bits 3-0
};
const Output zarn1Outputs[] = {
    {"P3=Key, P5=PTT", 0x5}, {"P3=Key, P5=Tone", 0x6}, {"P3=Key, P5=Off", 0x4}, {"P3=Off, P5=Key", 0x8}};
const Output zarn2Outputs[] = {
    {"Port 1, Tone Off", 0x5}, {"Port 1, Tone On", 0x7}, {"Port 2, Tone Off", 0x9}, {"Port 2, Tone On", 0xB}};

enum { PORTS = 16 };

// The devices the port list offers after com1 to com16, as Setup found them
// when it opened (main thread).
std::vector<SerialDevice> listedDevices;

struct NetMode {
    int radio;
    int32_t mode; // netCfg bits 1-0
};
const NetMode netModes[] = {
    {IDC_SET_NETOFF, 0}, {IDC_SET_NETCLIENT, NETCFG_CLIENT}, {IDC_SET_NETSERVER, NETCFG_SERVER}};

// What a network radio button enables and disables, whatever "Enable" and
// "IP Addr Override" show.
struct Enabling {
    int id;
    bool on;
};
struct RadioReaction {
    int radio;
    Enabling changes[5];
};
const RadioReaction radioReactions[] = {
    {IDC_SET_NETOFF,
     {{IDC_SET_IPADDR, false}, {IDC_SET_IPPORT, false}, {IDC_SET_IPOVERRIDE, false}, {IDC_SET_PORT, true},
      {IDC_SET_PORTENABLE, true}}},
    {IDC_SET_NETCLIENT,
     {{IDC_SET_IPADDR, true}, {IDC_SET_IPPORT, true}, {IDC_SET_PORTENABLE, true}, {IDC_SET_PORT, true},
      {IDC_SET_IPOVERRIDE, false}}},
    {IDC_SET_NETSERVER,
     {{IDC_SET_IPADDR, false}, {IDC_SET_PORTENABLE, false}, {IDC_SET_IPPORT, true}, {IDC_SET_PORT, true},
      {IDC_SET_IPOVERRIDE, true}}},
};

constexpr size_t IP_ADDRESS_MAX = sizeof StationConfig::IPaddress - 1; // characters kept, before the terminator

using Outputs = Output[4];
const Outputs &outputsOfModel() { return g_isZarn2 ? zarn2Outputs : zarn1Outputs; }

const char *entryText(const char *e) { return e; }
template <typename T> const char *entryText(const T &e) { return e.entry; }

template <typename T, size_t N> void fillList(Dialog *hwndDlg, int id, const T (&entries)[N])
{
    for (const T &e : entries)
        dlg_listAdd(hwndDlg, id, entryText(e));
}

bool bitTicked(int32_t value, const BitBox &b) { return ((value & b.mask) != 0) != b.inverted; }

template <typename T> void setBit(T *value, int32_t mask, bool on)
{
    *value = static_cast<T>(on ? (*value | mask) : (*value & ~mask));
}

template <typename T, size_t N> void tickBoxes(Dialog *hwndDlg, const BitBox (&boxes)[N], T value)
{
    for (const BitBox &b : boxes)
        dlg_check(hwndDlg, b.id, bitTicked(value, b));
}

template <typename T, size_t N> void storeBoxes(Dialog *hwndDlg, const BitBox (&boxes)[N], T *value)
{
    for (const BitBox &b : boxes)
        setBit(value, b.mask, dlg_isChecked(hwndDlg, b.id) != b.inverted);
}

int32_t netMode() { return zarnf.netCfg & NETCFG_MODE_MASK; }

// What the controls whose coding depends on the keyer model showed when the
// dialog opened. A Done stores their fields only when the operator changed
// them: the lists of a model not yet known (no keyer attached in this run)
// can name a stored value wrongly or not at all, and a Done with nothing
// changed must store exactly what was there. "Defaults" makes each count as
// changed.
struct Shown {
    int tone = -1;           // the sidetone list's selection
    bool paddleOnly = false; // "Paddle Only"
    int output = -1;         // the output set-up list's selection
    bool potLock = false;    // "Pot Lock" (its own: "Defaults" leaves it as the reference)
    bool asStored = false;   // the record is what the controls showed: false after "Defaults"
};
Shown shownAtOpening; // the dialog is modal: one opening at a time

// Whether control id is as it was shown when the dialog opened.
bool listAsShown(Dialog *hwndDlg, int id, int shown)
{
    return shownAtOpening.asStored && dlg_listSelection(hwndDlg, id) == shown;
}

bool tickAsShown(Dialog *hwndDlg, int id, bool shown)
{
    return shownAtOpening.asStored && dlg_isChecked(hwndDlg, id) == shown;
}

// ---- opening ----------------------------------------------------------------

int keyerModeIndex(const ZarnSettings &zs)
{
    const uint8_t pin = zs.pincfg;
    const int variant = (pin & 0x80) ? 0x80 : (pin & 0x40) ? 0x40 : 0x00;
    for (int i = 0; i < static_cast<int>(std::size(keyerModes)); ++i)
        if (keyerModes[i].mode == (zs.modereg & MODE_KEYER_MASK) &&
            (keyerModes[i].ultimatic == UNCHANGED || keyerModes[i].ultimatic == variant))
            return i;
    return -1;
}

int roleIndex()
{
    for (int i = 0; i < static_cast<int>(std::size(roles)); ++i)
        if (roles[i].bits == (zarnf.netCfg & NETCFG_ROLE))
            return i;
    return -1;
}

void showNetworkMode(Dialog *hwndDlg)
{
    for (const NetMode &m : netModes)
        if (m.mode == netMode())
            dlg_check(hwndDlg, m.radio, true);
}

// The sidetone, its tone from bits 6-0 on either model; "Paddle Only" is
// offered for a Zarn2 only.
void showSidetone(Dialog *hwndDlg, uint8_t st)
{
    dlg_listSelect(hwndDlg, IDC_SET_FREQ, (st & ~STCONST_PADDLE_ONLY) - 1);
    dlg_check(hwndDlg, IDC_SET_PADDLEONLY, g_isZarn2 && (st & STCONST_PADDLE_ONLY));
    dlg_enable(hwndDlg, IDC_SET_PADDLEONLY, g_isZarn2);
}

// The "Output Setup" entry that pin selects for the current model.
int outputIndex(uint8_t pin)
{
    if (!g_isZarn2) {
        if (pin & PIN_PTT)
            return 0;
        if (pin & PIN_SIDETONE)
            return 1;
        return (pin & PIN_KEY1) ? 2 : 3;
    }
    const int tone = (pin & PIN_SIDETONE) ? 1 : 0;
    if (pin & PIN_KEY1)
        return tone;
    if (pin & PIN_KEY2)
        return 2 + tone;
    return -1; // no keying output: no entry says so, none is chosen
}

// Every control bound to the keyer settings shows zs.
void showKeyerSettings(Dialog *hwndDlg, const ZarnSettings &zs)
{
    for (const SettingBox &b : settingBoxes)
        dlg_setUInt(hwndDlg, b.id, zs.*b.field);
    dlg_listSelect(hwndDlg, IDC_SET_MODE, keyerModeIndex(zs));
    dlg_listSelect(hwndDlg, IDC_SET_HANG, (zs.pincfg & PIN_HANG_MASK) >> 4);
    dlg_setUInt(hwndDlg, IDC_SET_MAXWPM, zs.minwpm + zs.wpmrange);
    dlg_setUInt(hwndDlg, IDC_SET_MINWPM, zs.minwpm);
    tickBoxes(hwndDlg, modeBoxes, zs.modereg);
    tickBoxes(hwndDlg, echoBoxes, zs.modereg);
    showSidetone(hwndDlg, zs.stconst);
    dlg_check(hwndDlg, IDC_SET_ENABLEPTT, zs.pincfg & PIN_PTT);
    dlg_listSelect(hwndDlg, IDC_SET_OUTPUT, outputIndex(zs.pincfg));
}

// "Defaults": the keyer settings of a first start as the station keys them
// (with a keying output), shown for Done to store; the speed is the pot's no
// longer. Port and network stay as shown.
void showDefaults(Dialog *hwndDlg)
{
    showKeyerSettings(hwndDlg, zarn_withKeyingOutput(ZARN_FIRST_START_SETTINGS));
    dlg_check(hwndDlg, IDC_SET_POTLOCK, ZARN_FIRST_START_SETTINGS.speed == 0);
    shownAtOpening.asStored = false;
}

bool numberedPort(int32_t port) { return port >= 1 && port <= PORTS; }

// The stored port's entry: the device its link leads to when that device is
// listed, else its number.
int storedPortEntry()
{
    const std::string device = numberedPort(zarnf.comPort) ? zarn_portDevice(zarnf.comPort) : "";
    for (size_t i = 0; !device.empty() && i < listedDevices.size(); ++i)
        if (listedDevices[i].path == device)
            return PORTS + static_cast<int>(i);
    return zarnf.comPort - 1;
}

// The keyer's port: one of the numbered ports com1 to com16, or one of the
// serial devices present, which the stored port's link is then made to lead
// to (Done).
void showPorts(Dialog *hwndDlg)
{
    for (int n = 1; n <= PORTS; ++n)
        dlg_listAdd(hwndDlg, IDC_SET_PORT, "com" + std::to_string(n));
    listedDevices = serialports_list(serialports_systemRoots());
    for (const SerialDevice &d : listedDevices)
        dlg_listAdd(hwndDlg, IDC_SET_PORT, serialports_label(d));
    dlg_listSelect(hwndDlg, IDC_SET_PORT, storedPortEntry());
}

void showNetwork(Dialog *hwndDlg)
{
    tickBoxes(hwndDlg, netBoxes, zarnf.netCfg);
    if (zarnf.netCfg & NETCFG_NO_LOCAL_PORT)
        dlg_enable(hwndDlg, IDC_SET_PORT, false);
    dlg_setText(hwndDlg, IDC_SET_IPADDR, std::string(zarnf.IPaddress, strnlen(zarnf.IPaddress, sizeof zarnf.IPaddress)));
    dlg_setUInt(hwndDlg, IDC_SET_IPPORT, static_cast<unsigned>(zarnf.IPport));
    const bool client = netMode() == NETCFG_CLIENT, server = netMode() == NETCFG_SERVER;
    dlg_enable(hwndDlg, IDC_SET_IPADDR, client || (server && (zarnf.netCfg & NETCFG_IP_OVERRIDE)));
    dlg_enable(hwndDlg, IDC_SET_IPPORT, netMode() != 0);
    dlg_enable(hwndDlg, IDC_SET_IPOVERRIDE, server);
}

// Without a keyer there is no pot to follow: "Pot Lock" keeps its tick but
// cannot be changed. Opening the dialog changes nothing of the lock: only
// Done does (a lock let go here would leave the speed 0 for the arrows to
// step from).
void showPotLock(Dialog *hwndDlg)
{
    dlg_check(hwndDlg, IDC_SET_POTLOCK, g_potLock == 1);
    if (!keyer_isOpen())
        dlg_enable(hwndDlg, IDC_SET_POTLOCK, false);
}

// What the model-coded controls show now, for Done to compare with.
void rememberShown(Dialog *hwndDlg)
{
    shownAtOpening = Shown{dlg_listSelection(hwndDlg, IDC_SET_FREQ), dlg_isChecked(hwndDlg, IDC_SET_PADDLEONLY),
                           dlg_listSelection(hwndDlg, IDC_SET_OUTPUT), dlg_isChecked(hwndDlg, IDC_SET_POTLOCK), true};
}

void openSetup(Dialog *hwndDlg)
{
    stopMessageRun();
    fillList(hwndDlg, IDC_SET_MODE, keyerModes);
    fillList(hwndDlg, IDC_SET_HANG, hangTimes);
    fillList(hwndDlg, IDC_SET_ROLE, roles);
    fillList(hwndDlg, IDC_SET_FREQ, tones);
    fillList(hwndDlg, IDC_SET_OUTPUT, outputsOfModel());
    showNetworkMode(hwndDlg);
    dlg_listSelect(hwndDlg, IDC_SET_ROLE, roleIndex());
    showPotLock(hwndDlg);
    showKeyerSettings(hwndDlg, zarnf.zarnState);
    showPorts(hwndDlg);
    showNetwork(hwndDlg);
    rememberShown(hwndDlg);
    dlg_focus(hwndDlg, IDC_CANCEL);
}

// ---- reactions ----------------------------------------------------------------

void networkRadio(Dialog *hwndDlg, const RadioReaction &r)
{
    for (const Enabling &e : r.changes)
        dlg_enable(hwndDlg, e.id, e.on);
}

// ---- Done -------------------------------------------------------------------

void refuse(const char *text, unsigned icon) { dlg_messageBox(nullptr, text, "Parameter Error", MB_OK | icon); }

bool accepted(const SettingBox &b, unsigned n) { return (n >= b.low && n <= b.high) || (b.zeroToo && n == 0); }

// The eight setting boxes: a changed number is stored at once when it is
// taken; the first refused one is reported and the boxes after it are left
// alone. True when all were taken.
bool storeSettingBoxes(Dialog *hwndDlg, ZarnSettings *zs)
{
    for (const SettingBox &b : settingBoxes) {
        const unsigned n = dlg_getUInt(hwndDlg, b.id);
        if (n == zs->*b.field)
            continue;
        if (!accepted(b, n)) {
            refuse(b.refused, MB_ICONEXCLAMATION);
            return false;
        }
        zs->*b.field = static_cast<uint8_t>(n);
        if (b.field == &ZarnSettings::tail)
            dlg_enable(hwndDlg, IDC_SET_HANG, n == 0); // the hang time counts only without a tail
    }
    return true;
}

bool storeSpeedPair(Dialog *hwndDlg, ZarnSettings *zs)
{
    enum : unsigned { LOWEST = 5, HIGHEST = 99 };
    const unsigned highest = dlg_getUInt(hwndDlg, IDC_SET_MAXWPM);
    const unsigned lowest = dlg_getUInt(hwndDlg, IDC_SET_MINWPM);
    if (highest <= lowest) {
        refuse("Max WPM must be greater than Min WPM", 0);
        return false;
    }
    if (lowest < LOWEST || highest > HIGHEST) {
        refuse("Min or Max WPM is of allowable range", 0);
        return false;
    }
    zs->minwpm = static_cast<uint8_t>(lowest);
    zs->wpmrange = static_cast<uint8_t>(highest - lowest);
    speed_rangeChanged(highest);
    return true;
}

void storeKeyerMode(Dialog *hwndDlg, ZarnSettings *zs)
{
    const int i = dlg_listSelection(hwndDlg, IDC_SET_MODE);
    if (i < 0)
        return;
    const KeyerMode &m = keyerModes[i];
    zs->modereg = static_cast<uint8_t>((zs->modereg & ~MODE_KEYER_MASK) | m.mode);
    if (m.ultimatic != UNCHANGED)
        zs->pincfg = static_cast<uint8_t>((zs->pincfg & ~PIN_ULTIMATIC_MASK) | m.ultimatic);
}

void storeHang(Dialog *hwndDlg, ZarnSettings *zs)
{
    const int i = dlg_listSelection(hwndDlg, IDC_SET_HANG);
    if (i >= 0)
        zs->pincfg = static_cast<uint8_t>((zs->pincfg & ~PIN_HANG_MASK) | (i << 4));
}

// With the network off the echo boxes decide; with it on the station role
// does, whatever the boxes show.
void storeRoleAndEcho(Dialog *hwndDlg, StationConfig *cfg)
{
    ZarnSettings *zs = &cfg->zarnState;
    if (dlg_isChecked(hwndDlg, IDC_SET_NETOFF)) {
        storeBoxes(hwndDlg, echoBoxes, &zs->modereg);
        return;
    }
    const int i = dlg_listSelection(hwndDlg, IDC_SET_ROLE);
    if (i < 0)
        return;
    cfg->netCfg = (cfg->netCfg & ~NETCFG_ROLE) | roles[i].bits;
    zs->modereg = modeRegForRole(zs->modereg, roles[i].bits);
}

// The output set-up the list shows, unless it shows what was stored: the
// stored bits then stay (bit 0 is "Enable PTT"'s, stored on every Done).
void storeOutputs(Dialog *hwndDlg, ZarnSettings *zs)
{
    if (listAsShown(hwndDlg, IDC_SET_OUTPUT, shownAtOpening.output))
        return;
    const int i = dlg_listSelection(hwndDlg, IDC_SET_OUTPUT);
    zs->pincfg &= 0xF0;
    if (i >= 0 && i < static_cast<int>(std::size(outputsOfModel())))
        zs->pincfg |= outputsOfModel()[i].bits;
}

// The tone the list shows (bits 6-0; none: 0) and "Paddle Only" (bit 7, a
// Zarn2's only), each only when the operator changed it.
void storeSidetone(Dialog *hwndDlg, ZarnSettings *zs)
{
    if (!listAsShown(hwndDlg, IDC_SET_FREQ, shownAtOpening.tone)) {
        const int tone = dlg_listSelection(hwndDlg, IDC_SET_FREQ) + 1;
        zs->stconst = static_cast<uint8_t>((zs->stconst & STCONST_PADDLE_ONLY) | tone);
    }
    if (!tickAsShown(hwndDlg, IDC_SET_PADDLEONLY, shownAtOpening.paddleOnly))
        setBit(&zs->stconst, STCONST_PADDLE_ONLY, dlg_isChecked(hwndDlg, IDC_SET_PADDLEONLY) && g_isZarn2);
}

// "Pot Lock" as ticked, and the speed it leaves (station/speed.h).
void storeSpeed(Dialog *hwndDlg, ZarnSettings *zs)
{
    speed_fromSetup(dlg_isChecked(hwndDlg, IDC_SET_POTLOCK), shownAtOpening.potLock, zs);
}

// What a Done stores only when every number was taken. A port list without
// a selection keeps the stored port; a device chosen in it keeps the stored
// port's number (com1 for a number out of range), whose link storePortDevice
// makes.
void storeChoices(Dialog *hwndDlg, StationConfig *cfg)
{
    ZarnSettings *zs = &cfg->zarnState;
    storeBoxes(hwndDlg, modeBoxes, &zs->modereg);
    storeKeyerMode(hwndDlg, zs);
    storeHang(hwndDlg, zs);
    storeRoleAndEcho(hwndDlg, cfg);
    storeOutputs(hwndDlg, zs);
    storeSidetone(hwndDlg, zs);
    if (const int port = dlg_listSelection(hwndDlg, IDC_SET_PORT); port >= 0)
        cfg->comPort = port < PORTS ? port + 1 : numberedPort(cfg->comPort) ? cfg->comPort : 1;
    cfg->remoteComPort = 1;
    storeSpeed(hwndDlg, zs);
}

// Only the new text and its terminator are written; what lies behind them
// in the field stays.
void storeAddress(Dialog *hwndDlg, StationConfig *cfg)
{
    const std::string text = dlg_getText(hwndDlg, IDC_SET_IPADDR);
    const size_t n = std::min(text.size(), IP_ADDRESS_MAX);
    std::memcpy(cfg->IPaddress, text.data(), n);
    cfg->IPaddress[n] = '\0';
}

// What every Done stores, also a failed one.
void storeNetwork(Dialog *hwndDlg, StationConfig *cfg)
{
    setBit(&cfg->zarnState.pincfg, PIN_PTT, dlg_isChecked(hwndDlg, IDC_SET_ENABLEPTT));
    storeBoxes(hwndDlg, netBoxes, &cfg->netCfg);
    storeAddress(hwndDlg, cfg);
    cfg->IPport = static_cast<int32_t>(dlg_getUInt(hwndDlg, IDC_SET_IPPORT));
    int32_t mode = 0;
    for (const NetMode &m : netModes)
        if (dlg_isChecked(hwndDlg, m.radio))
            mode = m.mode;
    cfg->netCfg = (cfg->netCfg & ~NETCFG_MODE_MASK) | mode;
}

// The record the controls make of the station's configuration. False when
// a number was refused: the record then holds only what a failed Done
// keeps (see setupdlg.h).
bool readControls(Dialog *hwndDlg, StationConfig *cfg)
{
    bool taken = storeSettingBoxes(hwndDlg, &cfg->zarnState);
    taken = storeSpeedPair(hwndDlg, &cfg->zarnState) && taken;
    if (taken)
        storeChoices(hwndDlg, cfg);
    storeNetwork(hwndDlg, cfg);
    return taken;
}

// A device chosen in the port list: port comPort's link leads to it from
// now on (a link that already does stays untouched). False, with the reason
// shown, when the link could not be made.
bool storePortDevice(Dialog *hwndDlg, int32_t comPort)
{
    const int i = dlg_listSelection(hwndDlg, IDC_SET_PORT) - PORTS;
    if (i < 0 || i >= static_cast<int>(listedDevices.size()))
        return true;
    const std::string &device = listedDevices[static_cast<size_t>(i)].path;
    std::string why;
    if (zarn_portDevice(comPort) == device || zarn_setPortDevice(comPort, device, &why))
        return true;
    dlg_messageBox(nullptr, why, "Keyer Port", MB_OK | MB_ICONEXCLAMATION);
    return false;
}

void done(Dialog *hwndDlg)
{
    StationConfig next = zarnf;
    if (!readControls(hwndDlg, &next)) {
        station_applyConfig(next, ConfigReach::MEMORY); // the operator's input stays for another try
        return;
    }
    if (!storePortDevice(hwndDlg, next.comPort))
        return; // nothing is stored: the operator may choose another port
    station_applyConfig(next, ConfigReach::SAVED_AND_PUSHED);
    dlg_end(hwndDlg, 0);
}

// Commands: TRUE for Done and Cancel, FALSE for the enabling reactions,
// "Defaults" and the rest.
intptr_t onCommand(Dialog *hwndDlg, int id)
{
    for (const RadioReaction &r : radioReactions)
        if (r.radio == id)
            networkRadio(hwndDlg, r);
    if (id == IDC_SET_PORTENABLE)
        dlg_enable(hwndDlg, IDC_SET_PORT, dlg_isChecked(hwndDlg, IDC_SET_PORTENABLE));
    else if (id == IDC_SET_IPOVERRIDE)
        dlg_enable(hwndDlg, IDC_SET_IPADDR, dlg_isChecked(hwndDlg, IDC_SET_IPOVERRIDE));
    else if (id == IDC_SET_DEFAULTS)
        showDefaults(hwndDlg);
    else if (id == IDC_SET_DONE)
        done(hwndDlg);
    else if (id == IDC_CANCEL)
        dlg_end(hwndDlg, 0);
    return id == IDC_SET_DONE || id == IDC_CANCEL;
}

} // namespace

intptr_t KeyerSetup(Dialog *hwndDlg, unsigned message, uintptr_t wParam, intptr_t)
{
    switch (message) {
    case DLG_INIT:
        openSetup(hwndDlg);
        return 1;
    case DLG_COMMAND:
        return onCommand(hwndDlg, static_cast<int>(wParam & 0xFFFF));
    case DLG_CLOSE:
        dlg_end(hwndDlg, 0);
        return 1;
    default:
        return 0;
    }
}
