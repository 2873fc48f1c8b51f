#pragma once

#include "core/models/json_read.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

using namespace Qt::Literals::StringLiterals;

class JsonFields;

// The signed-in user, as the sign-in reply sends it and as the stored session keeps it.
struct Me
{
    int id = 0;
    QString displayName = u"Me"_s;
    std::optional<QString> username;
    std::optional<QString> avatar; // absolute address

    // From the object's raw text where the caller has it (the stored user): only the text shows an id
    // written as a real, which reads as 0.
    static Me fromJson(const JsonFields &fields);
    static Me fromJson(const QJsonObject &object, const RawJsonObject &raw = {});
    // Compact JSON with the keys in the order id, display_name, username, avatar; a missing value is null.
    QByteArray toJson() const;

    bool operator==(const Me &) const = default;
};
