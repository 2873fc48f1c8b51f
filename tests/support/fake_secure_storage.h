#pragma once

#include "secure_storage.h"

#include <QMap>
#include <QStringList>

#include <chrono>

// An in-memory secure store for tests. Every operation completes after a short wait, as the real one does, and
// is logged ("read:key", "write:key", "remove:key") with the number of operations in flight when it began.
class FakeSecureStorage : public SecureStorage
{
    Q_OBJECT
public:
    using SecureStorage::SecureStorage;

    QCoro::Task<ReadResult> read(const QString &key) override;
    QCoro::Task<Result> write(const QString &key, const QString &value) override;
    QCoro::Task<Result> remove(const QString &key) override;

    // Makes every operation of that kind ("read", "write", "remove") on the key fail with `error`.
    void failOn(const QString &operation, const QString &key, const QString &error);

    QMap<QString, QString> entries;
    QStringList log;
    int maxInFlight = 0;
    std::chrono::milliseconds latency{5};

private:
    QCoro::Task<std::optional<QString>> begin(const QString &operation, const QString &key);

    QMap<QString, QString> m_failures; // "operation:key" -> error
    int m_inFlight = 0;
};
