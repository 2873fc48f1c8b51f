#include "keychain_storage.h"

#include "plugin_registry.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

using namespace Qt::Literals::StringLiterals;

KeychainStorage::KeychainStorage(QString service, QObject *parent)
    : SecureStorage(parent)
    , m_service(std::move(service))
{
}

namespace {

template<typename Job>
Job *prepare(Job *job, const QString &key)
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

QString describe(QKeychain::Job *job)
{
    return job->errorString().isEmpty() ? u"secure store error %1"_s.arg(int(job->error()))
                                        : job->errorString();
}

} // namespace

QCoro::Task<SecureStorage::ReadResult> KeychainStorage::read(const QString &key)
{
    auto *job = prepare(new QKeychain::ReadPasswordJob(m_service), key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (job->error() == QKeychain::EntryNotFound)
        co_return ReadResult{};
    if (job->error() != QKeychain::NoError)
        co_return ReadResult{std::nullopt, describe(job)};
    co_return ReadResult{job->textData(), std::nullopt};
}

QCoro::Task<SecureStorage::Result> KeychainStorage::write(const QString &key, const QString &value)
{
    auto *job = prepare(new QKeychain::WritePasswordJob(m_service), key);
    job->setTextData(value);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError)
        co_return describe(job);
    co_return std::nullopt;
}

QCoro::Task<SecureStorage::Result> KeychainStorage::remove(const QString &key)
{
    auto *job = prepare(new QKeychain::DeletePasswordJob(m_service), key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        co_return describe(job);
    co_return std::nullopt;
}

KESTRIVEL_PLUGIN_REGISTER void KvSecureStoragePluginRegister(KvPluginRegistrar *registrar)
{
    PluginRegistry::registerWith(registrar, new KeychainStorage(u"Kestrivel"_s));
}
