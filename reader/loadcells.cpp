/*
 * Display names of the load cells, one per cell number, in the order the value arrays use.
 */
#include "loadcells.h"

// The bound is LoadCellCount: more names fail to compile, and fewer would leave null pointers at
// the end.
const char *const dy_names[LoadCellCount] = {
    "Forestay", "Backstay", "Boom Vang", "Inner Forestay", "Inner Forestay Halyard",
    "Jib Halyard", "Outhaul", "Code Zero", "Bobstay", "J1",
    "J2", "J3", "Mast Base", "Mainsheet", "D0 Port",
    "D0 Starboard", "Runner Port", "Runner Starboard", "Foil Port", "Foil Starboard",
    "Sailtack Port", "Sailtack Starboard", "Deflect Port", "Deflect Starboard", "Rudder Port",
    "Rudder Starboard", "D1 Port", "D1 Starboard", "V0 Port", "V0 Starboard",
    "V1 Port", "V1 Starboard", "Reacher", "Blade", "Staysail",
    "Tack", "J4", "Solent", "Tack Port", "Tack Starboard",
    "Deflect Upper", "Deflect Lower", "Winch Port", "Winch Starboard", "Spin Halyard Port",
    "Spin Halyard Starboard", "Main Halyard", "Load 1", "Load 2", "Mast base 2",
};
