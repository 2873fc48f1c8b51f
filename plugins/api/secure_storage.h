#pragma once

#include "plugin_export.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <optional>

// The per-user encrypted key-value store. An unavailable store is an error, never a plaintext fallback.
class KESTRIVEL_PLUGIN_API SecureStorage : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *pluginName = "secure_storage";
    using QObject::QObject;

    struct ReadResult
    {
        std::optional<QString> value; // none: no such entry
        std::optional<QString> error; // set when the store failed
    };
    using Result = std::optional<QString>; // error text, none on success

    virtual QCoro::Task<ReadResult> read(const QString &key) = 0;
    virtual QCoro::Task<Result> write(const QString &key, const QString &value) = 0;
    virtual QCoro::Task<Result> remove(const QString &key) = 0; // removing a missing entry succeeds
};
