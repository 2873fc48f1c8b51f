#pragma once

#include <QString>

// The per-user folder in which the application keeps its stores: the platform's application-data folder
// named by the launcher's version block (company, then product), or EnvironmentConfig's support folder
// override (tests).
QString applicationSupportDirectory();
