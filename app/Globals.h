#pragma once

#include <QString>

// Client version: empty until the ini file names one.
extern QString g_strVersion;
