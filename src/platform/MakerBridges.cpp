/*
 * Answers the display scale with a constant, without querying any display.
 */
#include "platform/MakerBridges.h"

float QBDeviceInfo::screenScaleFactor() { return 1.0f; }
