#pragma once

#include <QString>

// The address of a user's public profile page: "https://" + the web host + "/s/" + the user name as one URI
// component (percent-encoded UTF-8; letters, digits and -._~!*'() stay as they are).
QString profileLink(const QString &webHost, const QString &username);
