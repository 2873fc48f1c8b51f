/*
 * Turns a polled link status into what the linking page shows and does next. `read` condenses the
 * status into a `View`, and the status line, the main action and the poll step are then worked out
 * from that view plus the caller's flags and counter. Nothing is kept between calls, so the caller
 * stores the counter that `afterPoll` returns and passes it back on the next poll.
 */
#include "wa_link_rules.h"

#include <QBuffer>
#include <QImageReader>

using namespace Qt::Literals::StringLiterals;

namespace WaLinkRules {

namespace {

constexpr auto pngPrefix = "data:image/png;base64,"_L1;

} // namespace

QByteArray pngOf(const QString &text, std::optional<int> qrAge)
{
    if (!text.startsWith(pngPrefix))
        return {};
    // An absent age counts as fresh; 59 passes and 60 does not.
    if (qrAge && *qrAge >= qrMaxAge)
        return {};
    // The prefix itself holds the first comma, so the view starts right after it, without copying
    // the text.
    const QStringView encoded = QStringView(text).mid(text.indexOf(u',') + 1);
    // Base64 grows by a third: anything longer cannot decode within the limit.
    if (encoded.size() > maxPngBytes / 3 * 4 + 4)
        return {};
    const auto decoded = QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return {};
    return decoded.decoded;
}

QImage decodePng(const QByteArray &png)
{
    if (png.isEmpty())
        return {};
    QBuffer buffer;
    // The data has to be set before opening, because an open QBuffer refuses new data.
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setAllocationLimit(pngAllocationLimitMb);
    return reader.read();
}

View read(const std::optional<WaLinkStatus> &status)
{
    View view;
    if (!status)
        return view;
    view.hasStatus = true;
    view.connected = status->connected;
    view.online = status->online;
    view.offline = view.connected && !view.online;
    // A linked account leaves both QR fields empty, so `hasQr` is false whatever the status still
    // carries.
    if (view.connected)
        return view;
    // Raw QR text wins over the image, which is then not decoded at all.
    if (!status->qrRaw.isEmpty()) {
        view.qrRaw = status->qrRaw;
        return view;
    }
    view.qrPng = pngOf(status->qrImage, status->qrAge);
    return view;
}

StatusLine statusLine(const View &view, bool failed, bool connectRequested, const QColor &sub)
{
    if (failed)
        return {u"Service unavailable"_s, QColor(0xEF, 0x44, 0x44)};
    if (!view.hasStatus)
        return {u"Checking…"_s, sub};
    // Tested before `connected`, since an offline view is also connected and would otherwise read
    // "Connected".
    if (view.offline)
        return {u"Linked, but offline"_s, QColor(0xF5, 0x9E, 0x0B)};
    if (view.connected)
        return {u"Connected"_s, QColor(0x16, 0xA3, 0x4A)};
    if (!view.hasQr())
        return connectRequested ? StatusLine{u"Getting QR…"_s, sub}
                                : StatusLine{u"Not connected"_s, QColor(0xEF, 0x44, 0x44)};
    return {u"Waiting for scan"_s, QColor(0xF5, 0x9E, 0x0B)};
}

MainAction mainAction(const View &view)
{
    if (!view.connected)
        return MainAction::Connect;
    return view.offline ? MainAction::Relink : MainAction::Disconnect;
}

QString mainLabel(MainAction action)
{
    switch (action) {
    case MainAction::Connect:
        return u"Get WhatsApp QR"_s;
    case MainAction::Relink:
        return u"Link again"_s;
    case MainAction::Disconnect:
        return u"Disconnect"_s;
    }
    return {};
}

PollStep afterPoll(int emptyPolls, bool hadResult, bool connectRequested, const View &view)
{
    // The default step sets the count back to 0, so a poll without a result also breaks the row.
    if (!hadResult || !connectRequested || view.connected || view.hasQr())
        return {};
    // Counts 0, 1 and 2 become 1, 2 and 3; the next empty poll finds 3, asks again and restarts at
    // 0.
    if (emptyPolls == 3)
        return {0, true};
    return {emptyPolls + 1, false};
}

std::optional<QString> pairNumber(const QString &typed, const QString &dialCode)
{
    QString digits;
    for (const QChar c : typed)
        if (c >= u'0' && c <= u'9')
            digits += c;
    qsizetype zeros = 0;
    while (zeros < digits.size() && digits.at(zeros) == u'0')
        ++zeros;
    digits.remove(0, zeros);
    // The dial code does not count towards the six: "0171 234567" with "+49" leaves 171234567 and
    // gives "49171234567".
    if (digits.size() < 6)
        return std::nullopt;
    QString dial;
    for (const QChar c : dialCode)
        if (c >= u'0' && c <= u'9')
            dial += c;
    return dial + digits;
}

QString errorText(const QString &serverError)
{
    QString text = u"WhatsApp service is temporarily unavailable. Try again in a moment."_s;
    if (!serverError.isEmpty())
        text += u"  Server said: "_s + serverError;
    return text;
}

} // namespace WaLinkRules
