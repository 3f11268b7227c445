// The message handlers: payloads in, value arrays out. Each case feeds one or
// more messages into a fresh point and names every array that must then be
// valid, with its expected slots; every other array must stay invalid.

#include "aisfleet.h"
#include "pointprobe.h"
#include "truewind.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

// One bus message to feed. Payloads are written as hex text and turned into bytes by payload().
struct Message {
    uint32_t pgn;
    const char *hex;     // payload bytes; single frames are padded with 0xFF
    // This is the sender address. The proprietary-voltage and wind cases vary it, because
    // voltSource remembers which sender's apparent wind arrived.
    uint8_t source = 1;
};

// `expect`: tokens "name[.slot]=value" for arrays (slot min, max, last,
// point, avg or median; last when left out) and "key=value" for the other
// point members named in checkMember.
struct Case {
    const char *name;
    // Messages are fed in this order into one point, so later ones see the state left by earlier
    // ones, such as rudder0Seen, voltSource or the latest heading.
    std::vector<Message> messages;
    const char *expect;
    // The option bits that the PointProbe is built with. A case that narrows them checks that a
    // message writes only the arrays its own bit allows.
    uint64_t mask = OptDataBits;
};

// 0.0001 rad units of 10000, 20000 and 100, in degrees.
#define DEG10000 "57.29577951308232"
#define DEG20000 "114.59155902616465"
// 10100 units is a heading of 10000 plus a deviation of 100. It is the sum the
// magnetic-heading-plus-deviation case expects.
#define DEG10100 "57.86873730821315"

// 127489 of engine 1: oil 150 kPa and 80 C, engine 80 C, fuel 12.5 L/h, 3723 s, coolant 100 kPa, load 55 %.
#define ENGINE_1 "01 dc 05 cb 0d f3 89 69 05 7d 00 8b 0e 00 00 e8 03 ff ff ff 00 00 00 00"
// 126720 head: fixed bytes with byte 8 free, then a load of 1.5 t and the fixed bytes after it.
#define NAMED_LOAD "e5 98 9c 17 02 02 05 01 00 0e 03 04 00 00 c0 3f 11 00 19 03 27 0a"
// This is the same head as NAMED_LOAD, with the four load bytes given by the caller. The
// single-precision, NaN and overflow cases use it.
#define NAMED_LOAD_AT(load) "e5 98 9c 17 02 02 05 01 00 0e 03 04 " load " 11 00 19 03 27 0a"
// The name "J1" padded with spaces.
#define J1_NAME " 4a 31 20 20 20 20 20 20 20 20"

// Each entry becomes one data row of messages(), run in its own fresh PointProbe, so no state
// passes from one case to the next. An empty expect means no array may become valid.
const Case Cases[] = {
    // Speed, course, heading.
    {"speeds", {{128259, "00 fa 00 2c 01"}}, "stw=2.5 stw.median=2.5 sog=3 sog.median=3"},
    {"speeds not available", {{128259, "00 ff ff ff ff"}}, ""},
    {"true course and speed", {{129026, "00 fc 10 27 64 00"}}, "cog=" DEG10000 " cog.median=" DEG10000 " sog=1"},
    {"magnetic course keeps the speed", {{129026, "00 fd 10 27 64 00"}}, "sog=1"},
    {"course not available", {{129026, "00 fc ff ff 64 00"}}, "sog=1"},
    {"direction data",
     {{130577, "00 ff 10 27 64 00 20 4e c8 00 ff ff ff ff"}},
     "cog=" DEG10000 " sog=1 heading=" DEG20000 " stw=2"},
    {"direction data with magnetic course", {{130577, "10 ff 10 27 64 00 20 4e c8 00 ff ff ff ff"}},
     "sog=1 heading=" DEG20000 " stw=2"},
    {"direction data of 13 bytes", {{130577, "00 ff 10 27 64 00 20 4e c8 00 ff ff ff"}}, ""},
    {"direction data of 15 bytes", {{130577, "00 ff 10 27 64 00 20 4e c8 00 ff ff ff ff ff"}}, ""},
    {"direction data with the wind bit alone", {{130577, "00 ff 10 27 64 00 20 4e c8 00 ff ff ff ff"}},
     "cog=" DEG10000 " sog=1 heading=" DEG20000 " stw=2", OptWind},
    {"true heading", {{127250, "00 10 27 ff 7f ff 7f fc"}}, "heading=" DEG10000 " heading.median=" DEG10000},
    {"true heading ignores the deviation", {{127250, "00 10 27 64 00 ff 7f fc"}}, "heading=" DEG10000},
    {"magnetic heading plus deviation", {{127250, "00 10 27 64 00 ff 7f fd"}},
     "heading=" DEG10100 " heading.median=" DEG10100},
    {"magnetic heading without deviation", {{127250, "00 10 27 ff 7f ff 7f fd"}}, "heading=" DEG10000},
    {"deviation 0xFFFF is not available", {{127250, "00 10 27 ff ff ff 7f fd"}}, "heading=" DEG10000},
    {"reference 2 with deviation", {{127250, "00 10 27 64 00 ff 7f fe"}}, ""},
    {"reference 2 without deviation", {{127250, "00 10 27 ff 7f ff 7f fe"}}, "heading=" DEG10000},
    {"reference 3 ignores the deviation", {{127250, "00 10 27 64 00 ff 7f ff"}}, "heading=" DEG10000},
    {"magnetic heading not available with deviation", {{127250, "00 ff ff 64 00 ff 7f fd"}}, ""},
    {"heading is not wrapped", {{127250, "00 fe ff ff 7f ff 7f fc"}}, "heading=375.48216146103374"},
    {"heading with the speed bit alone", {{127250, "00 10 27 ff 7f ff 7f fc"}}, "heading=" DEG10000,
     OptSpeedDirection},
    {"rate of turn", {{127251, "00 a0 86 01 00"}}, "rot=10.742958658702936 rot.median=10.742958658702936"},
    {"rate of turn to port", {{127251, "00 60 79 fe ff"}}, "rot=-10.742958658702936"},
    {"rate of turn not available", {{127251, "00 ff ff ff 7f"}}, ""},
    {"fast rate of turn", {{127251, "00 00 00 00 40"}}, "rot=115351.64025352283 rot.median=115351.64025352283"},
    {"fast rate of turn to port", {{127251, "00 02 00 00 bc"}}, "rot=-122561.11755450883"},

    // Rudders, attitude, trim tabs.
    {"rudder 0", {{127245, "00 ff ff ff 10 27"}}, "rudder[0]=" DEG10000 " rudder[0].median=" DEG10000 " rudder0Seen=1"},
    {"rudder 1 to port", {{127245, "01 ff ff ff f0 d8"}}, "rudder[1]=-" DEG10000},
    {"rudder 2 ignored", {{127245, "02 ff ff ff 10 27"}}, ""},
    {"rudder 255 before any rudder 0", {{127245, "ff ff ff ff 10 27"}}, "rudder[0]=" DEG10000 " rudder0Seen=0"},
    {"rudder 255 after rudder 0 ignored",
     {{127245, "ff ff ff ff 10 27"}, {127245, "00 ff ff ff 20 4e"}, {127245, "ff ff ff ff f0 d8"}},
     "rudder[0].min=" DEG10000 " rudder[0].max=" DEG20000 " rudder[0]=" DEG20000 " rudder0Seen=1"},
    {"rudder 0 not available stops first", {{127245, "00 ff ff ff ff 7f"}, {127245, "ff ff ff ff 10 27"}},
     "rudder[0]=" DEG10000 " rudder0Seen=0"},
    {"attitude", {{127257, "00 10 27 f0 d8 ff 7f"}}, "yaw=" DEG10000 " yaw.median=" DEG10000 " pitch=-" DEG10000},
    {"trim tabs", {{130576, "0a f6 ff ff ff ff"}}, "trimTabPort=10 trimTabStbd=-10"},
    {"port trim tab not available", {{130576, "7f f6 ff ff ff ff"}}, "trimTabStbd=-10"},
    {"trim tabs with reserved bytes in use", {{130576, "0a f6 00 ff ff ff"}}, ""},

    // Depth and log.
    {"depth with transducer offset", {{128267, "00 32 01 00 00 1e 05"}}, "depth=4.37"},
    {"depth with keel offset", {{128267, "00 32 01 00 00 18 fc"}}, "depth=2.06"},
    {"depth offset not available", {{128267, "00 32 01 00 00 ff 7f"}}, "depth=3.06"},
    {"depth not available", {{128267, "00 ff ff ff ff 1e 05"}}, ""},
    {"log", {{128275, "00 00 00 00 00 00 80 0e 00 00 3c 07 00 00"}}, "logTotal=2.0043196544276456 logTrip=1"},
    {"log and trip in one point",
     {{128275, "00 00 00 00 00 00 80 0e 00 00 3c 07 00 00"}, {128275, "00 00 00 00 00 00 78 0e 00 00 78 0e 00 00"}},
     "logTotal.min=2 logTotal.max=2.0043196544276456 logTrip.min=1 logTrip.max=2 logTrip=2"},
    {"trip not available", {{128275, "00 00 00 00 00 00 80 0e 00 00 ff ff ff ff"}}, ""},
    {"log of 15 bytes", {{128275, "00 00 00 00 00 00 80 0e 00 00 3c 07 00 00 00"}}, ""},

    // Tanks.
    {"fuel tank 2", {{127505, "01 c4 09 be 11 00 00"}}, "tankLevel[1]=10 tankCapacity[1]=454"},
    {"fuel tank 1 capacity rounded", {{127505, "00 c4 09 c1 11 00 00"}}, "tankLevel[0]=10 tankCapacity[0]=455"},
    {"fresh water tank 1", {{127505, "10 c4 09 e8 03 00 00"}}, "tankLevel[2]=10 tankCapacity[2]=100"},
    {"black water tank 2 without capacity", {{127505, "51 c4 09 00 00 00 00"}}, "tankLevel[5]=10 tankCapacity[5]=-1"},
    {"capacity above 0x7FFFFFFF", {{127505, "51 c4 09 00 00 00 80"}}, "tankLevel[5]=10 tankCapacity[5]=-1"},
    {"capacity below a litre", {{127505, "51 c4 09 04 00 00 00"}}, "tankLevel[5]=10 tankCapacity[5]=-1"},
    {"grey water ignored", {{127505, "20 c4 09 be 11 00 00"}}, ""},
    {"third instance ignored", {{127505, "02 c4 09 be 11 00 00"}}, ""},
    {"level 0xFFFF not available", {{127505, "00 ff ff be 11 00 00"}}, "tankCapacity[0]=-1"},
    {"level 0x7FFF not available", {{127505, "00 ff 7f be 11 00 00"}}, "tankCapacity[0]=-1"},

    // Batteries.
    {"battery 2", {{127508, "01 c6 04"}}, "battery2=12.22 battery2.median=12.22"},
    {"battery 1", {{127508, "00 c6 04"}}, "battery1=12.22 battery1.median=12.22 voltSource=255"},
    {"battery 1 twice", {{127508, "00 c6 04"}, {127508, "00 d8 04"}}, "battery1.min=12.22 battery1.max=12.4"},
    {"battery 3 ignored", {{127508, "02 c6 04"}}, ""},
    {"voltage not available", {{127508, "00 ff ff"}}, ""},
    {"proprietary voltage until the battery message",
     {{130306, "00 f4 01 10 27 fa", 7},
      {130846, "01 ff ff ff ff e2 04", 7},
      {130846, "01 ff ff ff ff 14 05", 9},
      {127508, "00 c6 04"},
      {130846, "01 ff ff ff ff ec 04", 7}},
     "aws=5 awa=" DEG10000 " battery1.min=12.22 battery1.max=12.22 battery1.median=12.36 voltSource=255"},
    {"no proprietary source once battery 1 has a sample",
     {{127508, "00 c6 04"}, {130306, "00 f4 01 10 27 fa", 7}, {130846, "01 ff ff ff ff e2 04", 7}},
     "aws=5 awa=" DEG10000 " battery1=12.22 voltSource=255"},
    {"proprietary voltage of another sender",
     {{130306, "00 f4 01 10 27 fa", 7}, {130846, "01 ff ff ff ff e2 04", 9}},
     "aws=5 awa=" DEG10000 " voltSource=7"},
    {"proprietary message of another kind",
     {{130306, "00 f4 01 10 27 fa", 7}, {130846, "02 ff ff ff ff e2 04", 7}},
     "aws=5 awa=" DEG10000 " voltSource=7"},
    {"proprietary voltage without apparent wind", {{130846, "01 ff ff ff ff e2 04", 255}}, ""},

    // Engines.
    {"engine speed and boost", {{127488, "02 40 1f 64 00"}},
     "engineRpm[2]=2000 engineRpm[2].median=2000 boostPressure[2]=10"},
    {"engine speed only", {{127488, "02 40 1f 64 00"}}, "engineRpm[2]=2000", OptEngine},
    {"boost only", {{127488, "02 40 1f 64 00"}}, "boostPressure[2]=10", OptAdvancedEngine},
    {"engine speed not available", {{127488, "02 ff ff 64 00"}}, "boostPressure[2]=10"},
    {"engine instance 4 ignored", {{127488, "04 40 1f 64 00"}}, ""},
    {"engine parameters", {{127489, ENGINE_1 " 37 ff"}},
     "engineHours[1]=62 fuelRate[1]=12.5 fuelRate[1].median=12.5 oilPressure[1]=150 oilTemp[1]=80 "
     "engineTemp[1]=80 coolantPressure[1]=100 engineLoad[1]=55"},
    {"engine hours only", {{127489, ENGINE_1 " 37 ff"}}, "engineHours[1]=62", OptEngine},
    {"engine parameters without hours", {{127489, ENGINE_1 " 37 ff"}},
     "fuelRate[1]=12.5 oilPressure[1]=150 oilTemp[1]=80 engineTemp[1]=80 coolantPressure[1]=100 engineLoad[1]=55",
     OptAdvancedEngine},
    {"engine parameters of 20 bytes", {{127489, "01 dc 05 cb 0d f3 89 69 05 7d 00 8b 0e 00 00 e8 03 ff ff ff"}},
     "engineHours[1]=62 fuelRate[1]=12.5 oilPressure[1]=150 oilTemp[1]=80 engineTemp[1]=80 coolantPressure[1]=100"},
    {"engine load 125 not available", {{127489, ENGINE_1 " 7d ff"}},
     "engineHours[1]=62 fuelRate[1]=12.5 oilPressure[1]=150 oilTemp[1]=80 engineTemp[1]=80 coolantPressure[1]=100"},
    {"engine load 124", {{127489, ENGINE_1 " 7c ff"}},
     "engineHours[1]=62 fuelRate[1]=12.5 oilPressure[1]=150 oilTemp[1]=80 engineTemp[1]=80 coolantPressure[1]=100 "
     "engineLoad[1]=124"},
    {"engine load 0", {{127489, ENGINE_1 " 00 ff"}},
     "engineHours[1]=62 fuelRate[1]=12.5 oilPressure[1]=150 oilTemp[1]=80 engineTemp[1]=80 coolantPressure[1]=100 "
     "engineLoad[1]=0"},
    {"negative fuel rate and oil temperature 0xFFFD",
     {{127489, "01 dc 05 fd ff f3 89 69 05 ff ff 8b 0e 00 00 e8 03 ff ff ff 00 00 00 00 37 ff"}},
     "engineHours[1]=62 oilPressure[1]=150 oilTemp[1]=6280.2 engineTemp[1]=80 coolantPressure[1]=100 engineLoad[1]=55"},
    {"engine parameters of engine 4 ignored",
     {{127489, "04 dc 05 cb 0d f3 89 69 05 7d 00 8b 0e 00 00 e8 03 ff ff ff 00 00 00 00 37 ff"}}, ""},
    {"transmission", {{127493, "01 ff e8 03 cb 0d"}}, "gearOilPressure[1]=100 gearOilTemp[1]=80"},
    {"transmission pressure not available", {{127493, "01 ff ff ff cb 0d"}}, "gearOilTemp[1]=80"},
    {"transmission instance 4 ignored", {{127493, "04 ff e8 03 cb 0d"}}, ""},

    // Temperatures, pressure, humidity.
    {"outside temperature", {{130312, "00 00 01 8b 75"}}, "airTemp=27.76"},
    {"freezer temperature", {{130312, "00 00 0d 8b 75"}}, "freezerTemp=27.76"},
    {"temperature source 9 ignored", {{130312, "00 00 09 8b 75"}}, ""},
    {"temperature of instance 1 ignored", {{130312, "00 01 01 8b 75"}}, ""},
    {"temperature 0xFFFC", {{130312, "00 00 01 fc ff"}}, "airTemp=382.17"},
    {"temperature 0xFFFD not available", {{130312, "00 00 01 fd ff"}}, ""},
    {"exhaust temperature", {{130316, "00 02 0e 20 e3 05"}}, "exhaustTemp[2]=112.674"},
    {"exhaust temperature without the advanced bit", {{130316, "00 02 0e 20 e3 05"}}, "", OptEnvironment},
    {"exhaust temperature of instance 4", {{130316, "00 04 0e 20 e3 05"}}, ""},
    {"extended fridge temperature", {{130316, "00 00 07 20 e3 05"}}, "fridgeTemp=112.674"},
    {"extended fridge temperature without the environment bit", {{130316, "00 00 07 20 e3 05"}}, "",
     OptAdvancedEngine},
    {"extended temperature of instance 1", {{130316, "00 01 07 20 e3 05"}}, ""},
    {"extended temperature 0xFFFFFC", {{130316, "00 00 07 fc ff ff"}}, "fridgeTemp=16504.062"},
    {"extended temperature 0xFFFFFD not available", {{130316, "00 00 07 fd ff ff"}}, ""},
    {"environment", {{130310, "00 8b 75 8b 75 f2 03"}}, "waterTemp=27.76 airTemp=27.76 atmPressure=1010 pressureFromEnv=1"},
    {"environment water temperature 0xFFFD", {{130310, "00 fd ff 8b 75 ff ff"}}, "airTemp=27.76"},
    {"environment with humidity", {{130311, "00 41 8b 75 ca 3a f2 03"}},
     "humidityOutside=60.2 airTemp=27.76 atmPressure=1010 humidityOutsideFromEnv=1"},
    {"environment main cabin and inside humidity", {{130311, "00 04 8b 75 c4 09 ff ff"}},
     "humidityInside=10 mainCabinTemp=27.76 humidityInsideFromEnv=1"},
    {"environment temperature source 5 ignored", {{130311, "00 45 8b 75 ca 3a ff ff"}}, "humidityOutside=60.2"},
    {"environment humidity source 2 ignored", {{130311, "00 81 8b 75 ca 3a ff ff"}}, "airTemp=27.76"},
    {"environment pressure 0xFFFD not available", {{130311, "00 41 ff ff ff 7f fd ff"}}, ""},
    {"inside humidity", {{130313, "00 00 00 c4 09"}}, "humidityInside=10 humidityInsideFromEnv=0"},
    {"outside humidity", {{130313, "00 00 01 c4 09"}}, "humidityOutside=10"},
    {"humidity source 2 ignored", {{130313, "00 00 02 c4 09"}}, ""},
    {"humidity of instance 1 ignored", {{130313, "00 01 00 c4 09"}}, ""},
    {"humidity not available", {{130313, "00 00 00 ff 7f"}}, ""},
    {"humidity message keeps earlier values",
     {{130311, "00 3f ff ff 10 27 ff ff"}, {130313, "00 00 00 f2 2b"}, {130311, "00 3f ff ff 2e 22 ff ff"}},
     "humidityInside.min=40 humidityInside.max=45 humidityInside=45 humidityInsideFromEnv=0"},
    {"humidity from the environment message alone",
     {{130311, "00 3f ff ff 10 27 ff ff"}, {130311, "00 3f ff ff 2e 22 ff ff"}},
     "humidityInside.min=35 humidityInside.max=40 humidityInsideFromEnv=1"},
    {"pressure", {{130314, "00 00 00 4c 72 0f 00"}}, "atmPressure=1012.3 pressureFromEnv=0"},
    {"pressure of source 1 ignored", {{130314, "00 00 01 4c 72 0f 00"}}, ""},
    {"pressure of instance 1 ignored", {{130314, "00 01 00 4c 72 0f 00"}}, ""},
    {"pressure 0x7FFFFFFF not available", {{130314, "00 00 00 ff ff ff 7f"}}, ""},
    {"pressure 0xFFFFFFFF not available", {{130314, "00 00 00 ff ff ff ff"}}, ""},
    {"pressure message wins",
     {{130311, "00 3f ff ff ff 7f f2 03"}, {130314, "00 00 00 4c 72 0f 00"}, {130310, "00 ff ff ff ff f1 03"}},
     "atmPressure.min=1012.3 atmPressure.max=1012.3 atmPressure.point=1012.3 pressureFromEnv=0"},
    {"pressure from environment messages", {{130311, "00 3f ff ff ff 7f f2 03"}, {130310, "00 ff ff ff ff f1 03"}},
     "atmPressure.min=1009 atmPressure.max=1010 pressureFromEnv=1"},

    // Load cells.
    {"load cell", {{65293, "81 9a 03 ff 10 27 00 00"}}, "loadCell[3]=10 hasLoadCells=1"},
    {"load cell 49", {{65293, "81 9a 31 ff 10 27 00 00"}}, "loadCell[49]=10 hasLoadCells=1"},
    {"load cell 50 ignored", {{65293, "81 9a 32 ff 10 27 00 00"}}, "hasLoadCells=0"},
    {"load cell of another maker", {{65293, "82 9a 03 ff 10 27 00 00"}}, ""},
    {"load cell with a wrong fixed byte", {{65293, "81 9a 03 fe 10 27 00 00"}}, ""},
    {"load cell not available", {{65293, "81 9a 03 ff ff ff ff ff"}}, ""},
    {"named load cell padded with spaces", {{126720, NAMED_LOAD " 46 6f 72 65 73 74 61 79 20 20"}},
     "loadCell[0]=1500 hasLoadCells=1"},
    {"named load cell padded with 0xFF", {{126720, NAMED_LOAD " 46 6f 72 65 73 74 61 79 ff ff"}},
     "loadCell[0]=1500"},
    {"named load cell ends at its first zero", {{126720, NAMED_LOAD " 4a 31 00 41 42 43 44 45 46 47"}},
     "loadCell[9]=1500"},
    {"named load cell in a 31-byte payload", {{126720, NAMED_LOAD " 4d 61 73 74 20 42 61 73 65"}},
     "loadCell[12]=1500"},
    {"named load cell byte 8 is free", {{126720, "e5 98 9c 17 02 02 05 01 55 0e 03 04 00 00 c0 3f 11 00 19 03 27 0a"
                                                 " 4a 31 20 20 20 20 20 20 20 20"}},
     "loadCell[9]=1500"},
    {"named load cell in single precision", {{126720, NAMED_LOAD_AT("6d e7 fb 3d") J1_NAME}}, "loadCell[9]=123"},
    {"named load cell names are case-sensitive", {{126720, NAMED_LOAD " 66 6f 72 65 73 74 61 79 20 20"}}, ""},
    {"named load cell of blanks", {{126720, NAMED_LOAD " 20 20 20 20 20 20 20 20 20 20"}}, ""},
    {"named load cell not a number", {{126720, NAMED_LOAD_AT("00 00 c0 7f") J1_NAME}}, "hasLoadCells=0"},
    {"named load cell overflowing", {{126720, NAMED_LOAD_AT("e6 b1 61 7f") J1_NAME}}, "hasLoadCells=0"},
    {"named load cell with a wrong fixed byte",
     {{126720, "e5 98 9c 17 02 02 05 01 00 0f 03 04 00 00 c0 3f 11 00 19 03 27 0a 4a 31 20 20 20 20 20 20 20 20"}},
     ""},
    {"named load cell of 30 bytes", {{126720, NAMED_LOAD " 4a 31 20 20 20 20 20 20"}}, ""},
    {"load cells need their bit", {{65293, "81 9a 03 ff 10 27 00 00"}}, "", OptDataBits & ~OptLoadCells},

    // Wind without heading or speed through water: nothing is derived.
    {"apparent wind", {{130306, "00 f4 01 10 27 fa"}}, "aws=5 awa=" DEG10000 " aws.median=5 voltSource=1 deriveTrueWind=1"},
    {"true wind", {{130306, "00 f4 01 10 27 f8"}}, "tws=5 twd=" DEG10000 " twd.median=" DEG10000 " deriveTrueWind=0"},
    {"wind reference 3 ignored", {{130306, "00 f4 01 10 27 fb", 7}}, "voltSource=255 deriveTrueWind=1"},
    {"wind reference 4 ignored", {{130306, "00 f4 01 10 27 fc", 7}}, "voltSource=255 deriveTrueWind=1"},
    {"wind speed not available", {{130306, "00 ff ff 10 27 f8"}}, "deriveTrueWind=1"},
    {"wind angle not available", {{130306, "00 f4 01 ff ff fa", 7}}, "voltSource=255"},
    {"apparent wind with heading but no speed through water",
     {{127250, "00 10 27 ff 7f ff 7f fc"}, {130306, "00 f4 01 10 27 fa"}},
     "heading=" DEG10000 " aws=5 awa=" DEG10000},
    {"true wind with heading", {{127250, "00 10 27 ff 7f ff 7f fc"}, {130306, "00 f4 01 20 4e f8"}},
     "heading=" DEG10000 " tws=5 twd=" DEG20000 " twa=" DEG10000 " twa.median=" DEG10000},
    // Angles either side of north form an arc through 0, not one through 180.
    {"apparent wind across north", {{130306, "00 f4 01 9f ee fa"}, {130306, "00 f4 01 d1 06 fa"}},
     "aws=5 aws.median=5 awa.min=350.002728311566 awa.max=9.998113525032865 awa=9.998113525032865 "
     "awa.median=0.00042091829942592085 awa.avg=0.00042091829942592085 voltSource=1 deriveTrueWind=1"},
    {"true wind across north",
     {{127250, "00 00 00 ff 7f ff 7f fc"}, {130306, "00 f4 01 9f ee f8"}, {130306, "00 f4 01 d1 06 f8"}},
     "heading=0 tws=5 twd.min=350.002728311566 twd.max=9.998113525032865 twd.median=0.00042091829942592085 "
     "twa.min=350.002728311566 twa.max=9.998113525032865 twa=9.998113525032865 twa.median=0.00042091829942592085"},
    // The angle to the bow takes the latest heading, also after the position.
    {"true wind angle from the latest heading",
     {{127250, "00 00 00 ff 7f ff 7f fc"}, {129025, "c0 ec 4f 1c 60 21 22 b7"}, {127250, "00 a3 0d ff 7f ff 7f fc"},
      {130306, "00 f4 01 5c 3d f8"}},
     "heading.point=0 heading=20.00195662801704 tws=5 twd=90.00021045914973 twa=69.99825383113269"},
};

// Maps a slot name to its index in a statistics array. An unknown slot sets *ok to false and
// returns 0, which checkPoint then reports.
double slotValue(const double *stat, const QString &slot, bool *ok)
{
    static const QMap<QString, int> slotIndex{{"min", StatMin},   {"max", StatMax},         {"last", StatLast},
                                          {"point", StatAtPoint}, {"avg", StatAverage}, {"median", StatMedian}};
    *ok = slotIndex.contains(slot);
    return *ok ? stat[slotIndex.value(slot)] : 0;
}

// Point members other than value arrays, as numbers; false for an unknown key.
bool memberValue(PointProbe &r, const QString &key, double *value)
{
    // The index is a single digit, so only tankCapacity[0] to [9] are reachable. Other indexed
    // keys such as rudder[0] also match, but they fall through to the member map, miss it, and are
    // then looked up as arrays.
    const QRegularExpression indexed(QStringLiteral("^(\\w+)\\[(\\d)\\]$"));
    const QRegularExpressionMatch m = indexed.match(key);
    if (m.hasMatch() && m.captured(1) == QLatin1String("tankCapacity")) {
        *value = r.tankCapacity[m.captured(2).toInt()];
        return true;
    }
    // The map is built fresh on each call from the current probe, so it always reflects the values
    // after the messages were fed.
    const QMap<QString, double> members{
        {"voltSource", double(r.voltSource)},
        {"hasLoadCells", double(r.hasLoadCells)},
        {"rudder0Seen", double(r.rudder0Seen)},
        {"deriveTrueWind", double(r.deriveTrueWind)},
        {"pressureFromEnv", double(r.pressureFromEnv)},
        {"humidityInsideFromEnv", double(r.humidityInsideFromEnv)},
        {"humidityOutsideFromEnv", double(r.humidityOutsideFromEnv)},
    };
    if (!members.contains(key))
        return false;
    *value = members.value(key);
    return true;
}

bool closeTo(double got, double want)
{
    // The tolerance is relative for |want| above 1 and absolute 1e-9 below. For example, want
    // 115351.64 allows a difference of about 1.15e-4.
    return std::fabs(got - want) <= 1e-9 * std::max(1.0, std::fabs(want));
}

// Checks every token of `expect` and that exactly the arrays it names are valid.
void checkPoint(PointProbe &r, const QString &expect)
{
    QStringList named;
    // All array references are taken once, before the loop. Each array token is then found by name
    // among them.
    const QVector<ArrayRef> arrays = pointArrays(r);
    for (const QString &token : expect.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString key = token.section(QLatin1Char('='), 0, 0);
        bool numeric = false;
        // The value must parse as a number. A typo such as "stw=2,5" fails here rather than
        // comparing against 0.
        const double want = token.section(QLatin1Char('='), 1).toDouble(&numeric);
        QVERIFY2(numeric, qPrintable(token));
        double got = 0;
        // Member keys are tried first. They are not added to named, because the final comparison
        // covers only value arrays.
        if (memberValue(r, key, &got)) {
            QVERIFY2(closeTo(got, want), qPrintable(QStringLiteral("%1: got %2").arg(token).arg(got, 0, 'g', 17)));
            continue;
        }
        const QString name = key.section(QLatin1Char('.'), 0, 0);
        // A key without a dot checks the last sample, so "sog=3" means sog.last.
        const QString slot = key.contains(QLatin1Char('.')) ? key.section(QLatin1Char('.'), 1) : QStringLiteral("last");
        const auto array = std::find_if(arrays.begin(), arrays.end(), [&](const ArrayRef &a) { return a.name == name; });
        QVERIFY2(array != arrays.end(), qPrintable(QStringLiteral("unknown array ") + name));
        bool ok = false;
        got = slotValue(array->stat, slot, &ok);
        QVERIFY2(ok, qPrintable(QStringLiteral("unknown slot ") + slot));
        QVERIFY2(closeTo(got, want), qPrintable(QStringLiteral("%1: got %2").arg(token).arg(got, 0, 'g', 17)));
        named << name;
    }
    // One array may appear in several tokens, one per slot. It must count once, and the list is
    // sorted so it can be compared with validArrays in one step.
    named.removeDuplicates();
    named.sort();
    // This comparison fails both on an array that became valid without being named and on a named
    // array that stayed invalid.
    QCOMPARE(validArrays(r), named);
}

// Spaces in the hex text are ignored by fromHex, so payloads can be written byte by byte.
QByteArray payload(const char *hex)
{
    return QByteArray::fromHex(hex);
}

} // namespace

class TestHandlers : public QObject
{
    Q_OBJECT
private slots:
    void messages_data();
    void messages();
    void eachRowNeedsItsMaskBits_data();
    void eachRowNeedsItsMaskBits();
    void engineHoursTime();
    void positionAndAisWhateverTheMask();
    void trueWindWorkedValues_data();
    void trueWindWorkedValues();
    void trueWindFromMessages_data();
    void trueWindFromMessages();
    void receivedTrueWindWins();
    void shortRecordsReadNothingBeyond();
};

void TestHandlers::messages_data()
{
    QTest::addColumn<int>("index");
    // The row tag is the case's name, and the row carries only its index into Cases.
    for (int i = 0; i < int(std::size(Cases)); ++i)
        QTest::newRow(Cases[i].name) << i;
}

void TestHandlers::messages()
{
    QFETCH(int, index);
    const Case &c = Cases[index];
    // Each row starts from a fresh probe with the case's mask. The default OptDataBits enables all
    // the data handlers tested here.
    PointProbe r(c.mask);
    for (const Message &m : c.messages)
        r.feed(m.pgn, payload(m.hex), m.source);
    r.lat = 1; // a position arrived: completing the point adds the medians only
    // This completes the point, which fills the median and other slots that checkPoint reads
    // beyond last, min and max.
    r.CalcValues(1000);
    checkPoint(r, QString::fromLatin1(c.expect));
}

void TestHandlers::eachRowNeedsItsMaskBits_data()
{
    QTest::addColumn<uint>("pgn");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<quint64>("bits");
    // Rows are tagged by PGN. Each row has its own PGN, so every tag differs.
    const auto row = [](uint pgn, const char *hex, quint64 bits) {
        QTest::newRow(qPrintable(QString::number(pgn))) << pgn << payload(hex) << bits;
    };
    row(65293, "81 9a 03 ff 10 27 00 00", OptLoadCells);
    row(126720, NAMED_LOAD J1_NAME, OptLoadCells);
    row(127245, "00 ff ff ff 10 27", OptRudderAttitude);
    row(127250, "00 10 27 ff 7f ff 7f fc", OptWind | OptSpeedDirection);
    row(127251, "00 a0 86 01 00", OptSpeedDirection);
    row(127257, "00 10 27 f0 d8 ff 7f", OptRudderAttitude);
    row(127488, "02 40 1f 64 00", OptEngine | OptAdvancedEngine);
    row(127489, ENGINE_1 " 37 ff", OptEngine | OptAdvancedEngine);
    row(127493, "01 ff e8 03 cb 0d", OptAdvancedEngine);
    row(127505, "01 c4 09 be 11 00 00", OptTanks);
    row(127508, "01 c6 04", OptBattery);
    row(128259, "00 fa 00 2c 01", OptSpeedDirection);
    row(128267, "00 32 01 00 00 1e 05", OptDepth);
    row(128275, "00 00 00 00 00 00 80 0e 00 00 3c 07 00 00", OptLog);
    row(129026, "00 fc 10 27 64 00", OptSpeedDirection);
    row(130306, "00 f4 01 10 27 fa", OptWind);
    row(130310, "00 8b 75 8b 75 f2 03", OptEnvironment);
    row(130311, "00 41 8b 75 ca 3a f2 03", OptEnvironment);
    row(130312, "00 00 01 8b 75", OptEnvironment);
    row(130313, "00 00 00 c4 09", OptEnvironment);
    row(130314, "00 00 00 4c 72 0f 00", OptEnvironment);
    row(130576, "0a f6 ff ff ff ff", OptRudderAttitude);
    row(130577, "00 ff 10 27 64 00 20 4e c8 00 ff ff ff ff", OptWind | OptSpeedDirection);
}

void TestHandlers::eachRowNeedsItsMaskBits()
{
    QFETCH(uint, pgn);
    QFETCH(QByteArray, data);
    QFETCH(quint64, bits);
    // With every bit except the listed ones, the message must produce nothing. This shows that no
    // other bit lets it through.
    PointProbe without(OptAllBits & ~bits);
    without.feed(pgn, data);
    QCOMPARE(validArrays(without), QStringList());
    // Each listed bit alone must be enough to produce some array. For rows with two bits, either
    // one suffices. The loop stops once bit exceeds the highest listed bit.
    for (uint64_t bit = 1; bit <= bits; bit <<= 1) {
        if (!(bits & bit))
            continue;
        PointProbe with(bit);
        with.feed(pgn, data);
        QVERIFY2(!validArrays(with).isEmpty(), qPrintable(QStringLiteral("bit 0x%1").arg(bit, 0, 16)));
    }
}

void TestHandlers::engineHoursTime()
{
    // The record's time in whole seconds: running time 1000.700 plus 1.5 s, with the carry.
    PointProbe r;
    // The record time is 1000 s plus 700 ms, and the point has run 1500 ms on top of that.
    r.curTime = 1000;
    r.curMs = 700;
    r.pointAccMs = 1500;
    r.feed(127489, payload(ENGINE_1 " 37 ff"));
    QCOMPARE(r.engineHoursTime[1], int64_t(1002));
    r.pointAccMs = 1200; // 1001.900: no carry
    // This starts a new point, so the next sample takes a fresh time. Without the reset, the first
    // point's time would be kept, as the later feed shows.
    r.ResetVars();
    r.feed(127489, payload(ENGINE_1 " 37 ff"));
    QCOMPARE(r.engineHoursTime[1], int64_t(1001));
    // Later samples of the point keep the first one's time.
    r.pointAccMs = 9000;
    r.feed(127489, payload(ENGINE_1 " 37 ff"));
    QCOMPARE(r.engineHoursTime[1], int64_t(1001));
    // ENGINE_1 is engine instance 1, so slot 0 stays at its initial 0.
    QCOMPARE(r.engineHoursTime[0], int64_t(0));
}

void TestHandlers::positionAndAisWhateverTheMask()
{
    // Mask 0 disables every data array, yet the position is still stored.
    PointProbe r(0);
    r.curTime = 1600000000;
    r.curMs = 800;
    r.pointAccMs = 450;
    r.feed(129025, DatBuilder::position129025(47.5, -122.25));
    QCOMPARE(r.lat, 47.5);
    QCOMPARE(r.lon, -122.25);
    // 1600000000 s plus 800 ms plus 450 ms is 1600000001.250, which splits into posTime 1600000001
    // and posMs 250.
    QCOMPARE(r.posTime, int64_t(1600000001));
    QCOMPARE(r.posMs, uint16_t(250));

    const QByteArray ais = DatBuilder::aisClassAPosition129038(244000001, 52.0, 4.5);
    // aisFleet is still unset here, so this message is dropped. The vessel count of 1 below shows
    // that only the second feed reached the fleet.
    r.feed(129038, ais); // no fleet: dropped
    AISFleet fleet;
    fleet.SetPointsInterval(1000);
    r.aisFleet = &fleet;
    r.feed(129038, ais);
    QCOMPARE(int(fleet.vessels.size()), 1);
    const AISVessel &v = *fleet.vessels.front();
    QCOMPARE(v.mmsi, uint32_t(244000001));
    QCOMPARE(int(v.positions.size()), 1);
    // The vessel's position gets the same record time, 1600000001 s and 250 ms, as the ship's own
    // position above.
    QCOMPARE(v.positions.front().time, qint64(1600000001));
    QCOMPARE(int(v.positions.front().ms), 250);
}

void TestHandlers::trueWindWorkedValues_data()
{
    QTest::addColumn<double>("aws");
    QTest::addColumn<double>("awa");
    QTest::addColumn<double>("stw");
    QTest::addColumn<double>("hdg");
    QTest::addColumn<double>("tws");
    QTest::addColumn<double>("twd");
    // Worked values: apparent 10 at 90 degrees gives 0 along the bow and 10 across. Removing the
    // boat's 5 along the bow leaves (-5, 10). That is a speed of sqrt(125) = 11.1803 and a
    // direction of atan2(10, -5) = 116.5651 degrees.
    QTest::newRow("beam reach") << 10.0 << 90.0 << 5.0 << 0.0 << 11.1803 << 116.5651;
    QTest::newRow("beam reach to port") << 10.0 << 270.0 << 5.0 << 0.0 << 11.1803 << 243.4349;
    // This is the beam reach turned by the heading: 116.5651 + 300 = 416.5651, wrapped to 56.5651.
    QTest::newRow("heading across north") << 10.0 << 90.0 << 5.0 << 300.0 << 11.1803 << 56.5651;
    // 6 at 45 degrees gives 4.2426 along and 4.2426 across. Taking 4 off the along component
    // leaves 0.2426. The speed is 4.2496 and the angle 86.7268, plus the heading of 10 gives
    // 96.7268.
    QTest::newRow("close reach") << 6.0 << 45.0 << 4.0 << 10.0 << 4.2496 << 96.7268;
    QTest::newRow("not moving through water") << 5.0 << 30.0 << 0.0 << 350.0 << 5.0 << 20.0;
    // The apparent angle 300 plus heading 60 comes to exactly 360. The result keeps 360 rather
    // than wrapping it to 0.
    QTest::newRow("exactly 360 stays 360") << 5.0 << 300.0 << 0.0 << 60.0 << 5.0 << 360.0;
    // The apparent wind exactly cancels the boat speed, so the true wind is zero with direction 0.
    QTest::newRow("calm") << 3.0 << 0.0 << 3.0 << 20.0 << 0.0 << 0.0;
    // The apparent wind is straight ahead and weaker than the boat speed. It leaves 0.07 - 2.93 =
    // -2.86 along the bow, so the wind is 2.86 from dead astern at exactly 180.
    QTest::newRow("cosine past 1 is limited") << 0.07 << 0.0 << 2.93 << 0.0 << 2.86 << 180.0;
}

void TestHandlers::trueWindWorkedValues()
{
    QFETCH(double, aws);
    QFETCH(double, awa);
    QFETCH(double, stw);
    QFETCH(double, hdg);
    QFETCH(double, tws);
    QFETCH(double, twd);
    const TrueWind w = trueWindFrom(aws, awa, stw, hdg);
    QVERIFY2(std::fabs(w.speed - tws) < 5e-5, qPrintable(QString::number(w.speed, 'g', 17)));
    QVERIFY2(std::fabs(w.direction - twd) < 5e-5, qPrintable(QString::number(w.direction, 'g', 17)));
}

void TestHandlers::trueWindFromMessages_data()
{
    // The same worked values through the messages: the angles pass through
    // 0.0001 rad units on the way, hence the looser comparison.
    QTest::addColumn<int>("awsRaw");
    QTest::addColumn<int>("awaRaw");
    QTest::addColumn<int>("stwRaw");
    QTest::addColumn<int>("hdgRaw");
    QTest::addColumn<double>("tws");
    QTest::addColumn<double>("twd");
    // The true wind angle is the direction minus the heading, wrapped to 0..360. For the close
    // reach, 96.7268 - 10 = 86.7268. For calm, 0 - 20 wraps to 340.
    QTest::addColumn<double>("twa");
    QTest::newRow("beam reach") << 1000 << 15708 << 500 << 0 << 11.1803 << 116.5651 << 116.5651;
    QTest::newRow("beam reach to port") << 1000 << 47124 << 500 << 0 << 11.1803 << 243.4349 << 243.4349;
    QTest::newRow("heading across north") << 1000 << 15708 << 500 << 52360 << 11.1803 << 56.5651 << 116.5651;
    QTest::newRow("close reach") << 600 << 7854 << 400 << 1745 << 4.2496 << 96.7268 << 86.7268;
    QTest::newRow("not moving through water") << 500 << 5236 << 0 << 61087 << 5.0 << 20.0 << 30.0;
    QTest::newRow("calm") << 300 << 0 << 300 << 3491 << 0.0 << 0.0 << 340.0;
    QTest::newRow("cosine past 1 is limited") << 7 << 0 << 293 << 0 << 2.86 << 180.0 << 180.0;
}

void TestHandlers::trueWindFromMessages()
{
    QFETCH(int, awsRaw);
    QFETCH(int, awaRaw);
    QFETCH(int, stwRaw);
    QFETCH(int, hdgRaw);
    QFETCH(double, tws);
    QFETCH(double, twd);
    QFETCH(double, twa);
    // Encodes a raw value as two bytes, low byte first, for splicing into the payloads below.
    const auto u16 = [](int v) { return QByteArray(1, char(v & 0xFF)) + char(v >> 8); };
    PointProbe r;
    // The heading comes first, then the speed through water, so the apparent wind message finds
    // both and derives true wind from it.
    r.feed(127250, QByteArray(1, '\0') + u16(hdgRaw) + payload("ff 7f ff 7f fc"));
    r.feed(128259, QByteArray(1, '\0') + u16(stwRaw));
    r.feed(130306, QByteArray(1, '\0') + u16(awsRaw) + u16(awaRaw) + payload("fa"));
    QVERIFY(r.trueWindValid && r.twaValid);
    QVERIFY2(std::fabs(r.tws[StatLast] - tws) < 1e-2, qPrintable(QString::number(r.tws[StatLast], 'g', 17)));
    QVERIFY2(std::fabs(r.twd[StatLast] - twd) < 1e-2, qPrintable(QString::number(r.twd[StatLast], 'g', 17)));
    QVERIFY2(std::fabs(r.twa[StatLast] - twa) < 1e-2, qPrintable(QString::number(r.twa[StatLast], 'g', 17)));
    // Only apparent wind arrived, so deriving true wind stays switched on.
    QVERIFY(r.deriveTrueWind);
}

void TestHandlers::receivedTrueWindWins()
{
    PointProbe r;
    r.feed(127250, payload("00 10 27 ff 7f ff 7f fc"));  // heading 57.3
    r.feed(128259, payload("00 f4 01"));                 // 5 m/s through water
    // Apparent 10 m/s at 90 degrees with 5 m/s through water is the beam reach above, so the
    // derived speed is about 11.1803.
    r.feed(130306, payload("00 e8 03 5c 3d fa"));        // apparent 10 m/s at 90 degrees: derived
    const double derived = r.tws[StatLast];
    QVERIFY(std::fabs(derived - 11.1803) < 2e-3);
    // A received true wind turns derivation off. The derived sample stays in the statistics, which
    // is why max still holds it.
    r.feed(130306, payload("00 f4 01 20 4e f8"));        // received: 5 m/s from 114.6
    QVERIFY(!r.deriveTrueWind);
    QCOMPARE(r.tws[StatMin], 5.0);
    QCOMPARE(r.tws[StatMax], derived);
    // With derivation off, this apparent wind only updates aws, here to 20 m/s. tws keeps the
    // received 5.
    r.feed(130306, payload("00 d0 07 5c 3d fa"));        // apparent again: derives nothing
    QCOMPARE(r.tws[StatLast], 5.0);
    QCOMPARE(r.aws[StatLast], 20.0);
    // Three true wind angles: derived, received, and the received direction again.
    r.lat = 1;
    // The angles are then derived 116.57, received 114.59 - 57.30 = 57.30, and 57.30 again. The
    // median of the three and the last value are both 57.30.
    r.CalcValues(1000);
    QVERIFY(std::fabs(r.twa[StatLast] - 57.29577951308232) < 1e-9);
    QVERIFY(std::fabs(r.twa[StatMedian] - 57.29577951308232) < 1e-9);
    // tws holds two samples, derived and 5, so its median is their mean.
    QVERIFY(std::fabs(r.tws[StatMedian] - (derived + 5) / 2) < 1e-9);
}

void TestHandlers::shortRecordsReadNothingBeyond()
{
    // A fast-packet record whose length byte claims more than the record
    // holds: the handler sees only the bytes there (under ASan a read past
    // the buffer would fail the test).
    DatBuilder b;
    // The record is built whole, then cut to its header plus the first 12 payload bytes while its
    // length byte still claims the full payload.
    b.record(0, 127489, payload(ENGINE_1 " 37 ff"));
    const std::vector<unsigned char> cut(b.bytes().begin(), b.bytes().begin() + FastPacketHeaderSize + 12);
    PointProbe r;
    r.dispatchMessage(cut.data(), int(cut.size()));
    // Only fields whose bytes end within those 12 bytes are expected. Engine hours and coolant
    // pressure lie further on and must stay invalid.
    QCOMPARE(validArrays(r), QStringList({"engineTemp[1]", "fuelRate[1]", "oilPressure[1]", "oilTemp[1]"}));
    // A record too short for its header is no message.
    r.ResetVars();
    // One byte short of a record header must be rejected before any handler runs.
    r.dispatchMessage(cut.data(), RecordHeaderSize - 1);
    QCOMPARE(validArrays(r), QStringList());
}

QTEST_GUILESS_MAIN(TestHandlers)
#include "tst_handlers.moc"
