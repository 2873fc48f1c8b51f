#pragma once

#include <QString>

// The texts that register the URL scheme and the start at sign-in on Linux desktops.
namespace xdgentry {

QString quoteExec(const QString &programPath);
QString schemeHandlerEntry(const QString &programPath);
QString autostartEntry(const QString &programPath);

} // namespace xdgentry
