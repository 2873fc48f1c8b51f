#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include "core/models/wa_link_status.h"

#include <QString>

#include <optional>

// The WhatsApp linking page's reading of the service's link state, and its small rules: what a status reply
// shows, when an empty poll asks for a connection again, and the number a pairing code is asked for.
namespace WaLinkRules {

// A data address of a PNG above this many bytes (after decoding) is not shown.
inline constexpr qsizetype maxPngBytes = 2 * 1024 * 1024;
// Nor one whose picture would take more memory than this, in MiB.
inline constexpr int pngAllocationLimitMb = 16;
inline constexpr int qrMaxAge = 60;

struct View
{
    bool hasStatus = false;
    bool connected = false;
    bool online = false;
    bool offline = false; // linked but offline
    QString qrRaw;        // "" for none
    QByteArray qrPng;     // the PNG's bytes, empty for none
    bool hasQr() const { return !qrRaw.isEmpty() || !qrPng.isEmpty(); }
};

View read(const std::optional<WaLinkStatus> &status);

// The PNG bytes of a "data:image/png;base64," address that is young enough (`qrAge` absent, unreadable or
// below 60); empty otherwise, also when the Base64 text is malformed.
QByteArray pngOf(const QString &qr, std::optional<int> qrAge);
// The picture of PNG bytes, decoded within the allocation limit; null when they do not decode.
QImage decodePng(const QByteArray &png);

struct StatusLine
{
    QString text;
    QColor color;
};
// `sub` is the theme's secondary text colour.
StatusLine statusLine(const View &view, bool failed, bool connectRequested, const QColor &sub);

enum class MainAction { Connect, Relink, Disconnect };
MainAction mainAction(const View &view);
QString mainLabel(MainAction action);

// After a poll: the new count of empty polls and whether to ask for a connection again (the fourth empty poll in
// a row after a connect request).
struct PollStep
{
    int emptyPolls = 0;
    bool reconnect = false;
};
PollStep afterPoll(int emptyPolls, bool hadResult, bool connectRequested, const View &view);

// The full number for a pairing code: the dial code's digits and the typed digits without leading zeros; none
// when fewer than 6 digits are left.
std::optional<QString> pairNumber(const QString &typed, const QString &dialCode);

// The error card's text, with what the server said when it said something.
QString errorText(const QString &serverError);

} // namespace WaLinkRules
