// SPDX-License-Identifier: GPL-3.0-or-later
// The keyer setup dialog in a real vantrel-headless station: Done's tests,
// messages and stores (in the file and in memory), the enabling reactions,
// the lists of the two keyer models, the pot lock, and the settings pushed
// to the keyer.
#include "keyed_station.h"
#include "raw_peer.h"
#include "support/loopback.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <ostream>

namespace {

using Edit = std::function<void(StationConfig &)>;

const Edit unchanged = [](StationConfig &) {};

// The first-start record with an output set-up that the Zarn1 list names
// ("P3=Key, P5=Off"), so that a Done that changes nothing stores it as it was.
StationConfig baseRecord()
{
    StationConfig c;
    setFirstStartConfig(&c);
    c.zarnState.pincfg = PIN_KEY1;
    return c;
}

// The bytes in which two records differ, for a failure message.
std::string differences(const StationConfig &want, const StationConfig &got)
{
    const auto *a = reinterpret_cast<const uint8_t *>(&want);
    const auto *b = reinterpret_cast<const uint8_t *>(&got);
    std::string diff;
    for (size_t i = 0; i < sizeof want; ++i)
        if (a[i] != b[i])
            diff += "offset " + std::to_string(i) + ": want " + std::to_string(a[i]) + ", got " + std::to_string(b[i]) + "\n";
    return diff;
}

// A station without a keyer, its configuration written first.
void startStation(KeyedStation &ks, const StationConfig &cfg)
{
    ks.configure([&](StationConfig &c) { c = cfg; });
    ASSERT_TRUE(ks.st.start());
}

void openSetup(KeyedStation &ks)
{
    ks.st.send("click 4019");
    ASSERT_TRUE(ks.st.expect("open 1002"));
}

void sendAll(KeyedStation &ks, const std::vector<std::string> &lines)
{
    for (const std::string &line : lines)
        ks.st.send(line);
}

// Presses Done; returns the message boxes it showed ("CAPTION: TEXT"), and
// the dialog on top afterwards in *top.
std::vector<std::string> pressDone(KeyedStation &ks, std::string *top)
{
    const size_t from = ks.st.child.lines.size();
    ks.st.send("click 4067");
    *top = ks.st.topDialog();
    std::vector<std::string> boxes;
    const std::vector<std::string> &lines = ks.st.child.lines;
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].starts_with("msgbox "))
            boxes.push_back(lines[i].substr(7));
    return boxes;
}

// The record the station holds in memory: the message editor's Save writes
// it whole (message 1 keeps its text).
StationConfig recordInMemory(KeyedStation &ks)
{
    ks.st.send("rclick 4002");
    EXPECT_TRUE(ks.st.expect("open 1003"));
    ks.st.send("click 1");
    EXPECT_TRUE(ks.st.expect("end 1003 1"));
    return ks.storedConfig();
}

// ---- Done ---------------------------------------------------------------------

struct DoneCase {
    const char *name;
    Edit stored;                      // the configuration before, from the base record
    std::vector<std::string> input;   // what the operator does before Done
    std::vector<std::string> refused; // the texts of the boxes Done shows, in order
    Edit after;                       // the record in memory after Done, from the one before
};

std::string repeated(char c, size_t n) { return std::string(n, c); }

const DoneCase doneCases[] = {
    // Each setting box, refused.
    {"WeightAbove90", unchanged, {"set 4021 95"}, {"Weight must be between 10 and 90"}, unchanged},
    {"WeightBelow10", unchanged, {"set 4021 9"}, {"Weight must be between 10 and 90"}, unchanged},
    {"WeightLettersReadAsZero", unchanged, {"set 4021 abc"}, {"Weight must be between 10 and 90"}, unchanged},
    {"WeightEmptyReadsAsZero", unchanged, {"set 4021 "}, {"Weight must be between 10 and 90"}, unchanged},
    {"WeightTooLargeForAnyNumber", unchanged, {"set 4021 99999999999999999999"}, {"Weight must be between 10 and 90"}, unchanged},
    {"WeightNegative", unchanged, {"set 4021 -50"}, {"Weight must be between 10 and 90"}, unchanged},
    {"LeadIn300", unchanged, {"set 4022 300"}, {"LeadIn can't be greater than 250"}, unchanged},
    {"LeadIn256WouldWrapAByte", unchanged, {"set 4022 256"}, {"LeadIn can't be greater than 250"}, unchanged},
    {"Tail251", unchanged, {"set 4023 251"}, {"Tail can't be greater than 250"}, unchanged},
    {"Xtnd251", unchanged, {"set 4017 251"}, {"Xtnd can't be greater than 250"}, unchanged},
    {"Kcomp1000", unchanged, {"set 4014 1000"}, {"Kcomp can't be greater than 250"}, unchanged},
    {"Farns5", unchanged, {"set 4024 5"}, {"Farns can't be greater than 99"}, unchanged},
    {"Farns100", unchanged, {"set 4024 100"}, {"Farns can't be greater than 99"}, unchanged},
    {"SampAdj9", unchanged, {"set 4018 9"}, {"SampAdj must be between 10 and 90"}, unchanged},
    {"SampAdj91", unchanged, {"set 4018 91"}, {"SampAdj must be between 10 and 90"}, unchanged},
    {"Ratio32", unchanged, {"set 4013 32"}, {"Dit/Dah Ratio must be between 33 and 66"}, unchanged},
    {"Ratio67", unchanged, {"set 4013 67"}, {"Dit/Dah Ratio must be between 33 and 66"}, unchanged},
    // Only the first refused box speaks; the boxes before it are stored.
    {"WeightAndLeadInShowOnlyTheWeight", unchanged, {"set 4021 95", "set 4022 300"}, {"Weight must be between 10 and 90"}, unchanged},
    {"TailStoredBeforeRefusedXtnd", unchanged, {"set 4023 10", "set 4017 300", "set 4013 40"}, {"Xtnd can't be greater than 250"},
     [](StationConfig &c) { c.zarnState.tail = 10; }},
    // The speed pair is tested on every Done: two messages in one Done.
    {"WeightAndReversedSpeedPair", unchanged, {"set 4021 95", "set 4045 20", "set 4046 30"},
     {"Weight must be between 10 and 90", "Max WPM must be greater than Min WPM"}, unchanged},
    // A failed Done keeps a valid speed pair and the port and network fields.
    {"FailedDoneStoresSpeedPairAndNetwork", unchanged,
     {"set 4021 95", "set 4045 30", "set 4046 10", "click 4056", "set 4059 peer.example", "set 4060 2000", "click 4082",
      "click 4063", "select 4068 3"},
     {"Weight must be between 10 and 90"},
     [](StationConfig &c) {
         c.zarnState.minwpm = 10;
         c.zarnState.wpmrange = 20;
         c.zarnState.pincfg |= PIN_PTT;
         c.netCfg = NETCFG_CLIENT | NETCFG_REMOTE_SIDETONE;
         std::strcpy(c.IPaddress, "peer.example");
         c.IPport = 2000;
     }},
    // The speed pair's limits.
    // The speed comes into the new range: 16 WPM is below it.
    {"SpeedPair99And98", unchanged, {"set 4045 99", "set 4046 98"}, {},
     [](StationConfig &c) { c.zarnState.minwpm = 98, c.zarnState.wpmrange = 1, c.zarnState.speed = 98; }},
    {"SpeedPair35And10", unchanged, {"set 4045 35", "set 4046 10"}, {},
     [](StationConfig &c) { c.zarnState.minwpm = 10, c.zarnState.wpmrange = 25; }},
    {"SpeedPairMax100", unchanged, {"set 4045 100"}, {"Min or Max WPM is of allowable range"}, unchanged},
    {"SpeedPairMin4", unchanged, {"set 4046 4"}, {"Min or Max WPM is of allowable range"}, unchanged},
    {"SpeedPairEqual", unchanged, {"set 4045 10", "set 4046 10"}, {"Max WPM must be greater than Min WPM"}, unchanged},
    {"SpeedPairMaxLetters", unchanged, {"set 4045 fast"}, {"Max WPM must be greater than Min WPM"}, unchanged},
    // Numbers taken.
    {"Farns0Stored", [](StationConfig &c) { c.zarnState.farns = 20; }, {"set 4024 0"}, {},
     [](StationConfig &c) { c.zarnState.farns = 0; }},
    {"EveryBoxAtItsLimits", unchanged,
     {"set 4021 90", "set 4022 250", "set 4023 0", "set 4017 250", "set 4014 250", "set 4024 10", "set 4018 10", "set 4013 66"}, {},
     [](StationConfig &c) {
         ZarnSettings &z = c.zarnState;
         z.weight = 90, z.leadin = 250, z.xtnd = 250, z.kcomp = 250, z.farns = 10, z.sampadj = 10, z.ditdahratio = 66;
     }},
    {"StoredWeight95PassesWhenLeftAlone", [](StationConfig &c) { c.zarnState.weight = 95; }, {}, {}, unchanged},
    // The choices of a passed Done.
    {"ModeRegisterBoxes", unchanged, {"click 4038", "click 4039", "click 4040", "click 4041"}, {},
     [](StationConfig &c) { c.zarnState.modereg = MODE_SWAP | MODE_AUTOSPACE | MODE_CT_SPACING | MODE_PADDLE_DOG_OFF; }},
    {"UltimDah", unchanged, {"select 4025 3"}, {},
     [](StationConfig &c) { c.zarnState.modereg = 0x20, c.zarnState.pincfg |= 0x80; }},
    {"IambicAKeepsTheUltimaticBits", [](StationConfig &c) { c.zarnState.modereg = 0x20, c.zarnState.pincfg |= 0x40; },
     {"select 4025 0"}, {}, [](StationConfig &c) { c.zarnState.modereg = 0x10; }},
    {"PaddleHang", unchanged, {"select 4026 3"}, {}, [](StationConfig &c) { c.zarnState.pincfg |= 0x30; }},
    {"Sidetone", unchanged, {"select 4053 0"}, {}, [](StationConfig &c) { c.zarnState.stconst = 1; }},
    {"EnablePttOverTheOutputSetUp", unchanged, {"click 4063"}, {}, [](StationConfig &c) { c.zarnState.pincfg |= PIN_PTT; }},
    {"Port5", unchanged, {"select 4068 4"}, {}, [](StationConfig &c) { c.comPort = 5; }},
    {"PortOutsideTheListIsKept", [](StationConfig &c) { c.comPort = 40; }, {}, {}, unchanged},
    {"RemoteSideCopyIsOne", [](StationConfig &c) { c.remoteComPort = 7; }, {}, {}, [](StationConfig &c) { c.remoteComPort = 1; }},
    {"NoLocalPortAndLetterPaddle", unchanged, {"click 4073", "click 4085"}, {},
     [](StationConfig &c) { c.netCfg = NETCFG_NO_LOCAL_PORT | NETCFG_LETTER_PADDLE; }},
    {"ServerWithAddressOverride", unchanged, {"click 4057", "click 4083", "set 4059 10.0.0.1", "set 4060 4000"}, {},
     [](StationConfig &c) {
         c.netCfg = NETCFG_SERVER | NETCFG_IP_OVERRIDE;
         c.zarnState.modereg = MODE_PADDLE_ECHO; // the network is on: the role (Converse) sets the echo
         std::strcpy(c.IPaddress, "10.0.0.1");
         c.IPport = 4000;
     }},
    {"ShorterAddressLeavesTheOldTailBehindItsEnd", [](StationConfig &c) { c.netCfg = NETCFG_CLIENT, std::strcpy(c.IPaddress, "192.168.100.200"); },
     {"set 4059 10.0.0.1"}, {},
     [](StationConfig &c) {
         c.zarnState.modereg = MODE_PADDLE_ECHO;
         std::memcpy(c.IPaddress, "10.0.0.1", 9);
     }},
    {"AddressOf300CharactersKeeps255", [](StationConfig &c) { c.netCfg = NETCFG_CLIENT; },
     {"set 4059 " + repeated('a', 300)}, {},
     [](StationConfig &c) {
         c.zarnState.modereg = MODE_PADDLE_ECHO;
         std::memset(c.IPaddress, 'a', 255);
         c.IPaddress[255] = '\0';
     }},
    {"PortNumberTooLargeForAnyNumberReadsAsZero", [](StationConfig &c) { c.netCfg = NETCFG_CLIENT; },
     {"set 4060 123456789012345678901234567890"}, {},
     [](StationConfig &c) {
         c.zarnState.modereg = MODE_PADDLE_ECHO;
         c.IPport = 0;
     }},
    // Roles and echo: with the network on the role decides both echo bits.
    {"ClientRemoteSideEchoesSerialWhateverTheBoxes", unchanged, {"click 4056", "select 4088 2", "click 4042"}, {},
     [](StationConfig &c) {
         c.netCfg = NETCFG_CLIENT | ROLE_REMOTESIDE;
         c.zarnState.modereg = MODE_SERIAL_ECHO;
     }},
    {"ServerControlPointEchoesPaddles", [](StationConfig &c) { c.zarnState.modereg = MODE_SERIAL_ECHO; },
     {"click 4057", "select 4088 1"}, {},
     [](StationConfig &c) {
         c.netCfg = NETCFG_SERVER | ROLE_CONTROLPOINT;
         c.zarnState.modereg = MODE_PADDLE_ECHO;
     }},
    {"ConverseEchoesPaddles", [](StationConfig &c) { c.netCfg = NETCFG_CLIENT | ROLE_REMOTESIDE; },
     {"select 4088 0", "click 4043"}, {},
     [](StationConfig &c) {
         c.netCfg = NETCFG_CLIENT | ROLE_CONVERSE;
         c.zarnState.modereg = MODE_PADDLE_ECHO;
     }},
    {"NetworkOffBoxesDecideAndTheRoleStays", [](StationConfig &c) { c.netCfg = ROLE_REMOTESIDE; },
     {"select 4088 1", "click 4042", "click 4043"}, {},
     [](StationConfig &c) { c.zarnState.modereg = MODE_PADDLE_ECHO | MODE_SERIAL_ECHO; }},
    {"NetworkTurnedOffKeepsTheRole", [](StationConfig &c) { c.netCfg = NETCFG_SERVER | ROLE_CONTROLPOINT; },
     {"click 4055"}, {}, [](StationConfig &c) { c.netCfg = ROLE_CONTROLPOINT; }},
    // The output set-up of a first start names no keying output: it shows,
    // and Done stores, output 1 with the sidetone. The speed is no keyer
    // setting.
    {"DefaultsThenDoneStoresTheFirstStartKeyerSettings",
     [](StationConfig &c) {
         c.zarnState = {MODE_SWAP | MODE_AUTOSPACE | 0x30, 22, 3, 45, 11, 12, 8, 30, 13, 14, 25, 40, 60, 0x20 | PIN_PTT | PIN_KEY1, 255};
     },
     {"click 4064"}, {},
     [](StationConfig &c) {
         c.zarnState = ZARN_FIRST_START_SETTINGS;
         c.zarnState.speed = 22;
         c.zarnState.pincfg = PIN_KEY1 | PIN_SIDETONE;
     }},
};

void PrintTo(const DoneCase &c, std::ostream *os) { *os << c.name; }

class SetupDone : public ::testing::TestWithParam<DoneCase> {};

// A passed Done saves and closes; a failed one shows its messages, saves
// nothing and stays open, and what it stored waits in memory.
TEST_P(SetupDone, TestsStoresAndSaves)
{
    const DoneCase &c = GetParam();
    StationConfig before = baseRecord();
    c.stored(before);
    StationConfig after = before;
    c.after(after);
    KeyedStation ks;
    startStation(ks, before);
    openSetup(ks);
    sendAll(ks, c.input);
    std::string top;
    const std::vector<std::string> boxes = pressDone(ks, &top);
    std::vector<std::string> refused;
    for (const std::string &text : c.refused)
        refused.push_back("Parameter Error: " + text);
    EXPECT_EQ(boxes, refused);
    const bool passes = c.refused.empty();
    EXPECT_EQ(top, passes ? "1001" : "1002");
    EXPECT_EQ(differences(passes ? after : before, ks.storedConfig()), "") << "the file after Done";
    if (!passes) {
        ks.st.send("click 2");
        EXPECT_TRUE(ks.st.expect("end 1002 0"));
    }
    EXPECT_EQ(differences(after, recordInMemory(ks)), "") << "the record in memory";
}

INSTANTIATE_TEST_SUITE_P(Cases, SetupDone, ::testing::ValuesIn(doneCases),
                         [](const auto &row) { return std::string(row.param.name); });

// The main window's title names the role while the network is on, and
// follows a role or a network mode changed in Setup.
TEST(SetupCaption, FollowsTheRoleAndTheNetwork)
{
    KeyedStation ks;
    startStation(ks, baseRecord());
    struct Step {
        std::vector<std::string> input;
        const char *caption;
    };
    const Step steps[] = {
        {{"click 4057", "select 4088 2"}, "Zarn Remote Control - RemoteSide"},
        {{"select 4088 1"}, "Zarn Remote Control - ControlPoint"},
        {{"click 4055"}, "Zarn Remote Control"},
    };
    for (const Step &s : steps) {
        openSetup(ks);
        sendAll(ks, s.input);
        ks.st.send("click 4067");
        ASSERT_TRUE(ks.st.expect("end 1002 0"));
        EXPECT_TRUE(ks.st.expect(std::string("caption 1001 ") + s.caption)) << s.caption;
    }
}

// ---- what the dialog shows --------------------------------------------------

// Each entry's text as the list box shows it once chosen.
std::vector<std::string> listEntries(KeyedStation &ks, int id, int count)
{
    std::vector<std::string> entries;
    for (int i = 0; i < count; ++i) {
        ks.st.send("select " + std::to_string(id) + " " + std::to_string(i));
        entries.push_back(ks.st.dump(4088)[id].substr(std::strlen("combo 1 0 ")));
    }
    return entries;
}

TEST(SetupLists, HoldTheirEntriesInOrder)
{
    KeyedStation ks;
    startStation(ks, baseRecord());
    openSetup(ks);
    using Entries = std::vector<std::string>;
    EXPECT_EQ(listEntries(ks, 4025, 6), (Entries{"Iambic A", "Iambic B", "Ultimatic", "UltimDah", "UltimDit", "VibroBug"}));
    EXPECT_EQ(listEntries(ks, 4026, 4), (Entries{"1.0 Word", "1.3 Word", "1.6 Word", "2.0 Word"}));
    EXPECT_EQ(listEntries(ks, 4088, 3), (Entries{"Converse", "ControlPoint", "RemoteSide"}));
    EXPECT_EQ(listEntries(ks, 4053, 10), (Entries{"4000 Hz", "2000 Hz", "1333 Hz", "1000 Hz", "800 Hz", "666 Hz", "571 Hz",
                                                  "500 Hz", "444 Hz", "400 Hz"}));
    Entries ports;
    for (int n = 1; n <= 16; ++n)
        ports.push_back("com" + std::to_string(n));
    EXPECT_EQ(listEntries(ks, 4068, 16), ports);
    ks.st.send("select 4068 16");
    EXPECT_EQ(ks.st.dump(4088)[4068], "combo 1 0 com16") << "there is no 17th port";
}

// The opening shows the record: boxes, ticks, selections.
TEST(SetupOpening, ShowsTheStoredRecord)
{
    StationConfig cfg = baseRecord();
    ZarnSettings &z = cfg.zarnState;
    z = {MODE_SWAP | MODE_SERIAL_ECHO | 0x30, 22, 3, 45, 11, 12, 8, 30, 13, 14, 25, 40, 60, 0x20 | PIN_KEY1, 255};
    cfg.netCfg = NETCFG_CLIENT | NETCFG_REMOTE_SIDETONE | NETCFG_LETTER_PADDLE | ROLE_CONTROLPOINT;
    cfg.comPort = 16;
    std::strcpy(cfg.IPaddress, "peer.example");
    cfg.IPport = 8081;
    KeyedStation ks;
    startStation(ks, cfg);
    openSetup(ks);
    auto ctls = ks.st.dump(4088);
    const std::map<int, std::string> shown = {
        {4021, "edit 1 0 45"},          {4022, "edit 1 0 11"},       {4023, "edit 1 0 12"},
        {4017, "edit 1 0 13"},          {4014, "edit 1 0 14"},       {4024, "edit 1 0 25"},
        {4018, "edit 1 0 40"},          {4013, "edit 1 0 60"},       {4025, "combo 1 0 VibroBug"},
        {4026, "combo 1 0 1.6 Word"},   {4045, "edit 1 0 38"},       {4046, "edit 1 0 8"},
        {4038, "check 1 1 Swap"},       {4039, "check 1 0 AutoSpace"}, {4041, "check 1 1 Paddle Dog"},
        {4042, "check 1 0 Paddle Echo"}, {4043, "check 1 1 Serial Echo"}, {4053, "combo 1 0 1333 Hz"},
        {4020, "combo 1 0 P3=Key, P5=Off"}, {4063, "check 1 0 Enable PTT"}, {4068, "combo 1 0 com16"},
        {4073, "check 1 1 Enable"},     {4082, "check 1 1 Remote Sidetone"}, {4083, "check 0 0 IP Addr Override"},
        {4085, "check 1 1 Letter Paddle"}, {4055, "radio 1 0 Network Off"}, {4056, "radio 1 1 Net Client"},
        {4057, "radio 1 0 Net Server"}, {4059, "edit 1 0 peer.example"}, {4060, "edit 1 0 8081"},
        {4088, "combo 1 0 ControlPoint"}, {4047, "check 0 0 Pot Lock"}, {4051, "check 0 0 Paddle Only"},
    };
    for (const auto &[id, text] : shown)
        EXPECT_EQ(ctls[id], text) << "control " << id;
}

// "Defaults" shows the keyer settings of a first start and leaves the port
// and the network as they were; until Done nothing is stored or saved.
TEST(SetupDefaults, ShowsTheFirstStartKeyerSettingsAndSavesNothing)
{
    StationConfig cfg = baseRecord();
    cfg.zarnState = {MODE_SWAP | MODE_SERIAL_ECHO | 0x30, 22, 3, 45, 11, 12, 8, 30, 13, 14, 25, 40, 60, 0x20 | PIN_PTT | PIN_KEY2, 255};
    cfg.netCfg = NETCFG_CLIENT | ROLE_CONTROLPOINT;
    cfg.comPort = 3;
    KeyedStation ks;
    startStation(ks, cfg);
    openSetup(ks);
    ks.st.send("click 4064");
    auto ctls = ks.st.dump(4088);
    const std::map<int, std::string> shown = {
        {4021, "edit 1 0 50"},          {4022, "edit 1 0 0"},        {4023, "edit 1 0 0"},
        {4017, "edit 1 0 0"},           {4014, "edit 1 0 0"},        {4024, "edit 1 0 0"},
        {4018, "edit 1 0 50"},          {4013, "edit 1 0 50"},       {4025, "combo 1 0 Iambic B"},
        {4026, "combo 1 0 1.0 Word"},   {4045, "edit 1 0 25"},       {4046, "edit 1 0 5"},
        {4038, "check 1 0 Swap"},       {4039, "check 1 0 AutoSpace"}, {4041, "check 1 1 Paddle Dog"},
        {4042, "check 1 0 Paddle Echo"}, {4043, "check 1 0 Serial Echo"}, {4053, "combo 1 0 800 Hz"},
        {4020, "combo 1 0 P3=Key, P5=Tone"}, {4063, "check 1 0 Enable PTT"}, {4047, "check 0 0 Pot Lock"},
        {4068, "combo 1 0 com3"},       {4056, "radio 1 1 Net Client"}, {4088, "combo 1 0 ControlPoint"},
    };
    for (const auto &[id, text] : shown)
        EXPECT_EQ(ctls[id], text) << "control " << id;
    ks.st.send("click 2");
    ASSERT_TRUE(ks.st.expect("end 1002 0"));
    EXPECT_EQ(differences(cfg, ks.storedConfig()), "");
    EXPECT_EQ(differences(cfg, recordInMemory(ks)), "");
}

// ---- enabling -----------------------------------------------------------------

struct EnablingCase {
    const char *name;
    int32_t netCfg;                            // stored
    std::vector<std::string> input;
    std::vector<std::pair<int, bool>> enabled; // afterwards
    uint8_t tail = 0;                          // stored
};

enum { ADDR = 4059, TCP_PORT = 4060, OVERRIDE = 4083, PORT_LIST = 4068, ENABLE = 4073, HANG = 4026 };

const EnablingCase enablingCases[] = {
    {"OpenedNetworkOff", 0, {}, {{ADDR, false}, {TCP_PORT, false}, {OVERRIDE, false}, {PORT_LIST, true}, {ENABLE, true}}},
    {"OpenedClient", NETCFG_CLIENT, {}, {{ADDR, true}, {TCP_PORT, true}, {OVERRIDE, false}, {PORT_LIST, true}}},
    {"OpenedServer", NETCFG_SERVER, {}, {{ADDR, false}, {TCP_PORT, true}, {OVERRIDE, true}, {ENABLE, true}}},
    {"OpenedServerWithOverride", NETCFG_SERVER | NETCFG_IP_OVERRIDE, {}, {{ADDR, true}, {TCP_PORT, true}, {OVERRIDE, true}}},
    {"OpenedClientWithOverride", NETCFG_CLIENT | NETCFG_IP_OVERRIDE, {}, {{ADDR, true}, {OVERRIDE, false}}},
    {"OpenedWithoutLocalPort", NETCFG_NO_LOCAL_PORT, {}, {{PORT_LIST, false}, {ENABLE, true}}},
    {"NetworkOffEnablesThePortWhateverEnableShows", NETCFG_SERVER | NETCFG_NO_LOCAL_PORT, {"click 4055"},
     {{ADDR, false}, {TCP_PORT, false}, {OVERRIDE, false}, {PORT_LIST, true}, {ENABLE, true}}},
    {"Client", NETCFG_SERVER | NETCFG_NO_LOCAL_PORT, {"click 4056"},
     {{ADDR, true}, {TCP_PORT, true}, {OVERRIDE, false}, {PORT_LIST, true}, {ENABLE, true}}},
    {"Server", 0, {"click 4057"}, {{ADDR, false}, {TCP_PORT, true}, {OVERRIDE, true}, {PORT_LIST, true}, {ENABLE, false}}},
    {"ServerThenOverride", 0, {"click 4057", "click 4083"}, {{ADDR, true}}},
    {"ServerAgainDisablesTheAddressThoughOverrideIsTicked", 0, {"click 4057", "click 4083", "click 4057"}, {{ADDR, false}}},
    {"OverrideUnticked", NETCFG_SERVER | NETCFG_IP_OVERRIDE, {"click 4083"}, {{ADDR, false}}},
    {"EnableUnticked", 0, {"click 4073"}, {{PORT_LIST, false}}},
    {"EnableTickedAgain", 0, {"click 4073", "click 4073"}, {{PORT_LIST, true}}},
    {"TailStoredByAFailedDoneDisablesTheHang", 0, {"set 4023 10", "set 4017 300", "click 4067"}, {{HANG, false}}},
    {"TailBackToZeroEnablesTheHang", 0, {"set 4023 10", "set 4017 300", "click 4067", "set 4023 0", "click 4067"},
     {{HANG, true}}},
    {"TheHangIsEnabledAtOpeningWhateverTheTail", 0, {}, {{HANG, true}}, 30},
};

class SetupEnabling : public ::testing::TestWithParam<EnablingCase> {};

TEST_P(SetupEnabling, FollowsTheNetworkModeAndTheBoxes)
{
    const EnablingCase &c = GetParam();
    StationConfig cfg = baseRecord();
    cfg.netCfg = c.netCfg;
    cfg.zarnState.tail = c.tail;
    KeyedStation ks;
    startStation(ks, cfg);
    openSetup(ks);
    sendAll(ks, c.input);
    auto ctls = ks.st.dump(4088);
    for (const auto &[id, on] : c.enabled) {
        ASSERT_FALSE(ctls[id].empty()) << "control " << id;
        const size_t flag = ctls[id].find(' ') + 1;
        EXPECT_EQ(ctls[id][flag], on ? '1' : '0') << "control " << id << ": " << ctls[id];
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SetupEnabling, ::testing::ValuesIn(enablingCases),
                         [](const auto &row) { return std::string(row.param.name); });

// ---- closing without Done ---------------------------------------------------

struct LeaveCase {
    const char *name;
    const char *input;
};

const LeaveCase leaveCases[] = {
    {"Cancel", "click 2"},
    {"Escape", "key 4021 \\x1B"},
    {"CloseBox", "close"},
};

class SetupLeave : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(SetupLeave, StoresAndSavesNothing)
{
    KeyedStation ks;
    startStation(ks, baseRecord());
    openSetup(ks);
    sendAll(ks, {"set 4021 60", "click 4038", "click 4056", "set 4060 2000", "select 4068 5", GetParam().input});
    EXPECT_TRUE(ks.st.expect("end 1002 0"));
    EXPECT_EQ(differences(baseRecord(), ks.storedConfig()), "");
    EXPECT_EQ(differences(baseRecord(), recordInMemory(ks)), "");
}

INSTANTIATE_TEST_SUITE_P(Ways, SetupLeave, ::testing::ValuesIn(leaveCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(SetupKeys, EnterInABoxDoesNothing)
{
    KeyedStation ks;
    startStation(ks, baseRecord());
    openSetup(ks);
    const size_t from = ks.st.child.lines.size();
    ks.st.send("set 4021 95");
    ks.st.send("key 4021 \\r");
    EXPECT_EQ(ks.st.topDialog(), "1002");
    for (size_t i = from; i < ks.st.child.lines.size(); ++i)
        EXPECT_FALSE(ks.st.child.lines[i].starts_with("msgbox ")) << ks.st.child.lines[i];
}

// ---- the two keyer models ---------------------------------------------------

struct OutputRow {
    const char *entry;
    uint8_t bits; // pincfg bits 3-0 that Done stores; bit 0 is "Enable PTT", unticked here
};

// Chooses each output set-up in turn and checks what Done stores.
void checkOutputs(KeyedStation &ks, const std::vector<OutputRow> &rows)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].entry);
        openSetup(ks);
        ks.st.send("select 4020 " + std::to_string(i));
        EXPECT_EQ(ks.st.dump(4088)[4020], std::string("combo 1 0 ") + rows[i].entry);
        ks.st.send("click 4067");
        ASSERT_TRUE(ks.st.expect("end 1002 0"));
        EXPECT_EQ(ks.storedConfig().zarnState.pincfg & 0x0F, rows[i].bits);
    }
}

const std::vector<OutputRow> zarn1Outputs = {
    {"P3=Key, P5=PTT", 0x4}, {"P3=Key, P5=Tone", 0x6}, {"P3=Key, P5=Off", 0x4}, {"P3=Off, P5=Key", 0x8}};
const std::vector<OutputRow> zarn2Outputs = {
    {"Port 1, Tone Off", 0x4}, {"Port 1, Tone On", 0x6}, {"Port 2, Tone Off", 0x8}, {"Port 2, Tone On", 0xA}};

// Before any keyer was attached the station counts as a Zarn1.
TEST(SetupModels, Zarn1ListsBeforeAnyKeyer)
{
    KeyedStation ks;
    startStation(ks, baseRecord());
    checkOutputs(ks, zarn1Outputs);
}

TEST(SetupModels, Zarn2ListsWithAZarn2Attached)
{
    KeyedStation ks;
    ks.configure([](StationConfig &c) { c = baseRecord(); });
    ASSERT_TRUE(ks.start());
    ASSERT_TRUE(ks.open("Local Zarn2 V23 OnLine"));
    checkOutputs(ks, zarn2Outputs);
}

struct ModelOpeningCase {
    const char *name;
    bool zarn2;
    uint8_t stconst, pincfg;           // stored
    const char *tone, *paddleOnly, *output; // as the dialog shows them
    uint8_t storedStconst, storedPincfg;    // after a Done that changes nothing
};

const ModelOpeningCase modelOpenings[] = {
    // The Zarn1 lists, before any keyer was attached, name some of a Zarn2's
    // values wrongly or not at all; what the operator leaves alone stays.
    {"Zarn1PttShowsFirst", false, 5, 0x07, "800 Hz", "check 0 0 Paddle Only", "P3=Key, P5=PTT", 5, 0x07},
    {"Zarn1ListsShowTheToneAndKeepPaddleOnly", false, 0x85, 0x04, "800 Hz", "check 0 0 Paddle Only", "P3=Key, P5=Off", 0x85, 0x04},
    {"Zarn1ListsKeepPort2ToneOn", false, 0x85, 0x0B, "800 Hz", "check 0 0 Paddle Only", "P3=Key, P5=PTT", 0x85, 0x0B},
    // A set-up without a keying output keys output 1 with the sidetone.
    {"Zarn1NoKeyingOutputKeysOutputOneWithTheTone", false, 5, 0x00, "800 Hz", "check 0 0 Paddle Only", "P3=Key, P5=Tone", 5, 0x06},
    {"Zarn2PaddleOnly", true, 0x85, 0x04, "800 Hz", "check 1 1 Paddle Only", "Port 1, Tone Off", 0x85, 0x04},
    {"Zarn2Port2ToneOn", true, 10, 0x0A, "400 Hz", "check 1 0 Paddle Only", "Port 2, Tone On", 10, 0x0A},
    {"Zarn2WithoutKeyingOutputKeysPortOneWithTheTone", true, 5, 0x00, "800 Hz", "check 1 0 Paddle Only", "Port 1, Tone On", 5, 0x06},
    {"ToneCodeZeroChoosesNone", false, 0, 0x04, "", "check 0 0 Paddle Only", "P3=Key, P5=Off", 0, 0x04},
};

class SetupModelOpening : public ::testing::TestWithParam<ModelOpeningCase> {};

TEST_P(SetupModelOpening, ChoosesByTheModelAndDoneStoresTheChoice)
{
    const ModelOpeningCase &c = GetParam();
    KeyedStation ks;
    ks.configure([&](StationConfig &cfg) {
        cfg = baseRecord();
        cfg.zarnState.stconst = c.stconst;
        cfg.zarnState.pincfg = c.pincfg;
    });
    if (c.zarn2) {
        ASSERT_TRUE(ks.start());
        ASSERT_TRUE(ks.open("Local Zarn2 V23 OnLine"));
    } else {
        ASSERT_TRUE(ks.st.start());
    }
    openSetup(ks);
    auto ctls = ks.st.dump(4088);
    EXPECT_EQ(ctls[4053], std::string("combo 1 0 ") + c.tone);
    EXPECT_EQ(ctls[4051], c.paddleOnly);
    EXPECT_EQ(ctls[4020], std::string("combo 1 0 ") + c.output);
    ks.st.send("click 4067");
    ASSERT_TRUE(ks.st.expect("end 1002 0"));
    EXPECT_EQ(ks.storedConfig().zarnState.stconst, c.storedStconst);
    EXPECT_EQ(ks.storedConfig().zarnState.pincfg, c.storedPincfg);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetupModelOpening, ::testing::ValuesIn(modelOpenings),
                         [](const auto &row) { return std::string(row.param.name); });

// ---- speed and pot lock -------------------------------------------------------

// Without a keyer "Pot Lock" cannot change; it shows what the station had,
// and Done leaves the speed as it was: the pot's (speed 0, the speed box
// off) or the one stored.
struct PotLockWithoutKeyerCase {
    const char *name;
    uint8_t speed;                  // stored
    const char *potLock;            // the box's dump line
    std::vector<std::string> shown; // the main window's lines after Done
};

const PotLockWithoutKeyerCase potLockWithoutKeyerCases[] = {
    {"StoredPotLockStaysAndTheSpeedBoxStaysOff", 0, "check 0 1 Pot Lock", {"enable 1001 4012 0"}},
    {"ASpeedStays", 20, "check 0 0 Pot Lock", {"text 1001 4012 20", "enable 1001 4012 1"}},
};

class SetupPotLockWithoutAKeyer : public ::testing::TestWithParam<PotLockWithoutKeyerCase> {};

TEST_P(SetupPotLockWithoutAKeyer, ShowsAndKeepsTheStoredSpeed)
{
    const PotLockWithoutKeyerCase &c = GetParam();
    StationConfig cfg = baseRecord();
    cfg.zarnState.speed = c.speed;
    KeyedStation ks;
    startStation(ks, cfg);
    openSetup(ks);
    EXPECT_EQ(ks.st.dump(4088)[4047], c.potLock);
    ks.st.send("click 4067");
    for (const std::string &line : c.shown)
        EXPECT_TRUE(ks.st.expect(line)) << line;
    ASSERT_TRUE(ks.st.expect("end 1002 0"));
    EXPECT_EQ(ks.storedConfig().zarnState.speed, c.speed);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetupPotLockWithoutAKeyer, ::testing::ValuesIn(potLockWithoutKeyerCases),
                         [](const auto &row) { return std::string(row.param.name); });

// Opening the dialog leaves the pot lock alone: after Cancel the speed is
// still the pot's, the speed arrows do nothing (they stepped a speed of 0 up
// to 1 WPM, below the keyer's lowest, and sent it to the peer), and the next
// opening shows "Pot Lock" ticked.
TEST(SetupPotLock, WithoutAKeyerOpeningAndCancelKeepThePotLock)
{
    const int port = freeLoopbackPort();
    StationConfig cfg = baseRecord();
    cfg.zarnState.speed = 0;
    cfg.netCfg = NETCFG_SERVER | NETCFG_IP_OVERRIDE | NETCFG_NO_LOCAL_PORT | ROLE_CONTROLPOINT;
    std::strcpy(cfg.IPaddress, "127.0.0.1");
    cfg.IPport = port;
    KeyedStation ks;
    startStation(ks, cfg);
    ks.st.send("click 4011");
    ASSERT_TRUE(ks.st.expect(SERVER_LISTENING));
    RawPeer peer;
    ASSERT_TRUE(peer.connectTo(port));
    ASSERT_TRUE(ks.st.expect("text 1001 4076 Connected to Client."));
    openSetup(ks);
    ks.st.send("click 2");
    ASSERT_TRUE(ks.st.expect("end 1002 0"));
    const size_t from = ks.st.child.lines.size();
    ks.st.send("scroll 4054 up");
    ks.st.send("scroll 4054 end");
    EXPECT_EQ(ks.st.dump()[4012], "edit 0 0 ");
    for (size_t i = from; i < ks.st.child.lines.size(); ++i)
        EXPECT_FALSE(ks.st.child.lines[i].starts_with("text 1001 4012 ")) << ks.st.child.lines[i];
    // The peer's heartbeat answer comes after anything the arrows sent.
    peer.sendBytes(packet(0x26, 9));
    bool answered = false;
    while (!answered) {
        const Bytes p = peer.read(20);
        if (p.size() != 20)
            break;
        EXPECT_NE(p[1], 0x25) << "a speed went to the peer: " << hexText(p);
        answered = p[1] == 0x37;
    }
    EXPECT_TRUE(answered) << "the peer's heartbeat got no answer";
    openSetup(ks);
    EXPECT_EQ(ks.st.dump(4088)[4047], "check 0 1 Pot Lock");
    ks.st.send("click 4067");
    ASSERT_TRUE(ks.st.expect("end 1002 0"));
    EXPECT_EQ(ks.storedConfig().zarnState.speed, 0);
    EXPECT_EQ(ks.st.dump()[4012], "edit 0 0 ");
}

// A Done that changes nothing stores exactly what was there, before any
// keyer was attached (the Zarn1 lists) and with either model attached: the
// tone with "Paddle Only", the output set-up, and a speed that the pot's
// position does not replace.
struct UntouchedCase {
    const char *name;
    int revision; // of the keyer attached first; 0: none
    Edit stored;
};

const UntouchedCase untouchedCases[] = {
    {"BeforeAnyKeyer", 0, [](StationConfig &c) { c.zarnState.stconst = 0x85, c.zarnState.pincfg = 0x0B; }},
    {"BeforeAnyKeyerWithoutATone", 0, [](StationConfig &c) { c.zarnState.stconst = 0x80, c.zarnState.pincfg = 0x0A; }},
    {"WithAZarn2", 23, [](StationConfig &c) { c.zarnState.stconst = 0x85, c.zarnState.pincfg = 0x0B, c.zarnState.speed = 20; }},
    {"WithAZarn1", 19, [](StationConfig &c) { c.zarnState.stconst = 0x85, c.zarnState.pincfg = 0x0B, c.zarnState.speed = 20; }},
};

class SetupUntouched : public ::testing::TestWithParam<UntouchedCase> {};

TEST_P(SetupUntouched, DoneStoresExactlyWhatWasThere)
{
    const UntouchedCase &c = GetParam();
    StationConfig before = baseRecord();
    c.stored(before);
    KeyedStation ks;
    ks.configure([&](StationConfig &cfg) { cfg = before; });
    if (c.revision) {
        ASSERT_TRUE(ks.start({"--revision", std::to_string(c.revision), "--pot", "12"}));
        ASSERT_TRUE(ks.open(c.revision >= 20 ? "Local Zarn2 V" + std::to_string(c.revision) + " OnLine"
                                             : "Local Zarn1 V" + std::to_string(c.revision) + " OnLine"));
    } else {
        ASSERT_TRUE(ks.st.start());
    }
    openSetup(ks);
    ks.st.send("click 4067");
    ASSERT_TRUE(ks.st.expect("end 1002 0"));
    EXPECT_EQ(differences(before, ks.storedConfig()), "") << "the file";
    EXPECT_EQ(differences(before, recordInMemory(ks)), "") << "the record in memory";
}

INSTANTIATE_TEST_SUITE_P(Cases, SetupUntouched, ::testing::ValuesIn(untouchedCases),
                         [](const auto &row) { return std::string(row.param.name); });

// The bytes the keyer has received once its open sequence (up to the Zarn2
// mode and the paddle reports) is through.
size_t openedMark(KeyedStation &ks)
{
    EXPECT_TRUE(ks.waitReceived({0x00, 0x0B, 0x00, 0x0F}));
    return ks.received().size();
}

// The settings load the keyer gets: the load command and the record.
Bytes loadOf(const ZarnSettings &z)
{
    // Sized first and filled in place: g++ -O2 misreads an insert behind a
    // one-byte vector as a write out of bounds.
    Bytes load(1 + sizeof z);
    load[0] = 0x0F;
    std::memcpy(load.data() + 1, &z, sizeof z);
    return load;
}

TEST(SetupPotLock, WithAKeyerTickingItHandsTheSpeedToThePot)
{
    KeyedStation ks;
    ks.configure([](StationConfig &c) { c = baseRecord(); });
    ASSERT_TRUE(ks.start());
    ASSERT_TRUE(ks.open());
    const size_t mark = openedMark(ks);
    openSetup(ks);
    EXPECT_EQ(ks.st.dump(4088)[4047], "check 1 0 Pot Lock");
    ks.st.send("click 4047");
    ks.st.send("click 4067");
    EXPECT_TRUE(ks.st.expect("enable 1001 4012 0"));
    ASSERT_TRUE(ks.st.expect("end 1002 0"));
    const StationConfig saved = ks.storedConfig();
    EXPECT_EQ(saved.zarnState.speed, 0);
    // The pot's answer to Done's request may reach the keyer module before
    // the load goes out, which then carries the pot's speed instead of 0:
    // the speed follows the pot either way. From the sidetone on, the load
    // is the record.
    const Bytes load = loadOf(saved.zarnState);
    const long sidetone = 1 + static_cast<long>(offsetof(ZarnSettings, stconst));
    EXPECT_TRUE(ks.waitReceived(Bytes(load.begin() + sidetone, load.end()), mark)) << hexText(ks.received());
}

TEST(SetupPotLock, WithAKeyerUntickingItTakesThePotsSpeed)
{
    KeyedStation ks;
    ks.configure([](StationConfig &c) {
        c = baseRecord();
        c.zarnState.speed = 0;
    });
    ASSERT_TRUE(ks.start({"--pot", "23"}));
    ASSERT_TRUE(ks.open());
    ASSERT_TRUE(ks.st.expect("text 1001 4012 23")); // the pot's report at the open
    openSetup(ks);
    EXPECT_EQ(ks.st.dump(4088)[4047], "check 1 1 Pot Lock");
    ks.st.send("click 4047");
    ks.st.send("click 4067");
    EXPECT_TRUE(ks.st.expect("enable 1001 4012 1"));
    ASSERT_TRUE(ks.st.expect("end 1002 0"));
    EXPECT_EQ(ks.storedConfig().zarnState.speed, 23);
}

// A valid speed pair cuts a shown speed above the new highest one, even
// when Done then fails.
TEST(SetupSpeed, ShownSpeedAboveTheNewHighestIsCut)
{
    StationConfig cfg = baseRecord();
    cfg.zarnState.speed = 25;
    KeyedStation ks;
    startStation(ks, cfg);
    openSetup(ks);
    ks.st.send("set 4021 95");
    ks.st.send("set 4045 20");
    ks.st.send("click 4067");
    EXPECT_TRUE(ks.st.expect("text 1001 4012 20"));
    EXPECT_EQ(ks.st.topDialog(), "1002");
}

// ---- the push, and the message run the opening ends ---------------------------

TEST(SetupPush, PassedDoneLoadsTheKeyerAndAFailedOneDoesNot)
{
    KeyedStation ks;
    ks.configure([](StationConfig &c) { c = baseRecord(); });
    ASSERT_TRUE(ks.start());
    ASSERT_TRUE(ks.open());
    const size_t mark = openedMark(ks);
    openSetup(ks);
    ks.st.send("set 4021 95");
    ks.st.send("set 4022 40");
    ks.st.send("click 4067");
    EXPECT_EQ(ks.st.topDialog(), "1002");
    ks.st.send("set 4021 60");
    ks.st.send("click 4067");
    ASSERT_TRUE(ks.st.expect("end 1002 0"));
    const StationConfig saved = ks.storedConfig();
    EXPECT_EQ(saved.zarnState.weight, 60);
    EXPECT_EQ(saved.zarnState.leadin, 40);
    EXPECT_TRUE(ks.waitReceived(loadOf(saved.zarnState), mark)) << hexText(ks.received());
    // The failed Done sent no load before the passed one.
    const Bytes got = ks.received();
    EXPECT_EQ(std::count(got.begin() + static_cast<long>(mark), got.end(), 0x0F), 1) << hexText(got);
}

TEST(SetupOpening, EndsARunningMessage)
{
    KeyedStation ks;
    ks.configure([](StationConfig &c) {
        c = baseRecord();
        c.zarnState.speed = 40;
        c.zarnState.wpmrange = 40;
        std::strcpy(c.msg1Buf, "CQ");
        std::strcpy(c.msg3Buf, "PARIS PARIS PARIS PARIS PARIS PARIS PARIS PARIS");
    });
    ASSERT_TRUE(ks.start());
    ASSERT_TRUE(ks.open());
    size_t mark = openedMark(ks);
    ks.st.send("click 4005");
    ASSERT_TRUE(ks.waitReceived({'P', 'A'}, mark));
    openSetup(ks);
    ks.st.send("click 2");
    ASSERT_TRUE(ks.st.expect("end 1002 0"));
    // The run is over: another message starts at once (and reaches a keyer
    // with a small buffer once it has keyed what the ring held before it).
    mark = ks.received().size();
    ks.st.send("click 4002");
    EXPECT_TRUE(ks.waitReceived({'C', 'Q'}, mark, 30000)) << hexText(ks.received());
}

} // namespace
