#pragma once

// The settings the calls' tests run under: the service at `origin` (named `host` when given), the local network
// on loopback.
#include "config/environment_config.h"

#include <QString>

inline void useServiceAt(const QString &origin, const QString &host = {})
{
    using namespace Qt::Literals::StringLiterals;
    EnvironmentConfig::Settings settings;
    if (!host.isEmpty())
        settings.serviceHost = host;
    settings.serviceUrlOverride = origin;
    settings.lanBind = u"127.0.0.1"_s;
    EnvironmentConfig::setForTests(settings);
}
