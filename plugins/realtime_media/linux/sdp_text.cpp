#include "sdp_text.h"

#include <QRegularExpression>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace SdpText {

int opusPayloadType(const QString &sdp, int fallbackPayloadType)
{
    static const QRegularExpression rtpmap(uR"(a=rtpmap:(\d+)\s+opus/48000)"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    const auto match = rtpmap.match(sdp);
    if (match.hasMatch()) {
        bool ok = false;
        const int pt = match.captured(1).toInt(&ok);
        if (ok && pt >= 0 && pt <= 127)
            return pt;
    }
    return fallbackPayloadType;
}

std::optional<QString> midOf(const QString &sdp, int index)
{
    int current = -1;
    const QStringList lines = sdp.split(QRegularExpression(u"\r?\n"_s));
    for (const QString &line : lines) {
        if (line.startsWith(u"m="))
            ++current;
        else if (current == index && line.startsWith(u"a=mid:"))
            return line.mid(6).trimmed();
        if (current > index)
            break;
    }
    return std::nullopt;
}

int mLineOf(const QString &sdp, const QString &mid)
{
    int current = -1;
    const QStringList lines = sdp.split(QRegularExpression(u"\r?\n"_s));
    for (const QString &line : lines) {
        if (line.startsWith(u"m="))
            ++current;
        else if (current >= 0 && line.startsWith(u"a=mid:") && line.mid(6).trimmed() == mid)
            return current;
    }
    return -1;
}

QString webrtcbinUri(const QString &url, const QString &username, const QString &credential)
{
    const qsizetype colon = url.indexOf(u':');
    if (colon <= 0)
        return {};
    const QString scheme = url.left(colon).toLower();
    QString rest = url.mid(colon + 1);
    while (rest.startsWith(u'/'))
        rest.remove(0, 1);
    if (scheme == u"stun" || scheme == u"stuns")
        return scheme + u"://"_s + rest;
    if (scheme == u"turn" || scheme == u"turns") {
        const QString user = QString::fromLatin1(QUrl::toPercentEncoding(username));
        const QString pass = QString::fromLatin1(QUrl::toPercentEncoding(credential));
        return scheme + u"://"_s + user + u':' + pass + u'@' + rest;
    }
    return {};
}

} // namespace SdpText
