/*
 * Joins the address as text; only the user name is encoded, webHost goes in as given.
 */
#include "profile_link.h"

#include <QUrl>

using namespace Qt::Literals::StringLiterals;

QString profileLink(const QString &webHost, const QString &username)
{
    return u"https://"_s + webHost + u"/s/"_s + QString::fromLatin1(QUrl::toPercentEncoding(username, "!'()*"));
}
