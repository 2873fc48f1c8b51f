#pragma once

#include "secure_storage.h"

// The per-user secret store of the desktop session (Secret Service), without any plaintext fallback.
class KeychainStorage : public SecureStorage
{
    Q_OBJECT
public:
    explicit KeychainStorage(QString service, QObject *parent = nullptr);

    QCoro::Task<ReadResult> read(const QString &key) override;
    QCoro::Task<Result> write(const QString &key, const QString &value) override;
    QCoro::Task<Result> remove(const QString &key) override;

private:
    QString m_service;
};
