/*
 * Builds the desktop-entry texts for the link handler and for autostart; it only returns strings
 * and writes no file. Both entries pass the program path through quoteExec.
 */
#include "protocol_registration.h"

using namespace Qt::Literals::StringLiterals;

namespace xdgentry {

QString quoteExec(const QString &programPath)
{
    // Desktop-entry quoting: inside double quotes, escape the characters the launcher would interpret.
    QString quoted;
    for (const QChar c : programPath) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        // A percent sign starts a field code in an Exec line, so it is doubled: /opt/50%/app
        // becomes "/opt/50%%/app".
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    return u'"' + quoted + u'"';
}

QString schemeHandlerEntry(const QString &programPath)
{
    // arg fills in %1 only; %u stays for the launcher, which puts the opened link there.
    return u"[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Kestrivel\n"
                          "Exec=%1 %u\n"
                          "Terminal=false\n"
                          "NoDisplay=true\n"
                          "MimeType=x-scheme-handler/kestrivel;\n"_s
        .arg(quoteExec(programPath));
}

QString autostartEntry(const QString &programPath)
{
    return u"[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Kestrivel\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n"_s
        .arg(quoteExec(programPath));
}

} // namespace xdgentry
