#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The WhatsApp link as the connection service reports it: a status, or the answer to connect, disconnect or
// pair.
struct WaLinkStatus
{
    bool connected = false;        // only the value true
    bool online = true;            // anything but the value false
    QString qrRaw;                 // the QR's text; "" when absent or not text
    QString qrImage;               // `qr`: a data address of its picture; "" when absent or not text
    std::optional<int> qrAge;      // seconds, also as digits in text; none when absent or unreadable
    std::optional<QString> code;   // the pairing code; none when absent
    std::optional<QString> error;  // the service's text of a refusal

    bool operator==(const WaLinkStatus &) const = default;

    static WaLinkStatus fromJson(const QJsonObject &reply);
};
