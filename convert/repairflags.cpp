/*
 * Both switches stay off until the program entry sets them.
 */
#include "repairflags.h"

bool doRepair = false;
bool doForce = false;
