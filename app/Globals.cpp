/*
 * Defines the client version string that the version query sends as a header.
 */
#include "Globals.h"

QString g_strVersion;
