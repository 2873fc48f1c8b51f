/*
 * Keeps an in-memory store whose read, write and remove all go through begin, which logs the
 * operation, counts it, waits and looks up a planned failure. The store may be gone after each
 * wait, so `self` is tested before members are used.
 */
#include "fake_secure_storage.h"

#include <QCoroTimer>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

void FakeSecureStorage::failOn(const QString &operation, const QString &key, const QString &error)
{
    // Same form as the log entries: a failure set for "read" and "a" matches "read:a" and stays in
    // force for later reads.
    m_failures.insert(operation + u':' + key, error);
}

QCoro::Task<std::optional<QString>> FakeSecureStorage::begin(const QString &operation, const QString &key)
{
    const QString entry = operation + u':' + key;
    log.append(entry);
    // Two overlapping operations raise this to 2; strictly sequential ones leave it at 1.
    maxInFlight = std::max(maxInFlight, ++m_inFlight);
    QPointer self(this);
    co_await QCoro::sleepFor(latency);
    if (!self)
        co_return u"store destroyed"_s;
    --m_inFlight;
    if (const auto it = m_failures.constFind(entry); it != m_failures.cend())
        co_return *it;
    co_return std::nullopt;
}

QCoro::Task<SecureStorage::ReadResult> FakeSecureStorage::read(const QString &key)
{
    QPointer self(this);
    const auto error = co_await begin(u"read"_s, key);
    if (!self)
        co_return ReadResult{std::nullopt, u"store destroyed"_s};
    if (error)
        co_return ReadResult{std::nullopt, error};
    // An absent key is no error: value and error both stay empty.
    if (!entries.contains(key))
        co_return ReadResult{};
    co_return ReadResult{entries.value(key), std::nullopt};
}

QCoro::Task<SecureStorage::Result> FakeSecureStorage::write(const QString &key, const QString &value)
{
    QPointer self(this);
    const auto error = co_await begin(u"write"_s, key);
    if (!self)
        co_return u"store destroyed"_s;
    if (error)
        co_return error;
    entries.insert(key, value);
    co_return std::nullopt;
}

QCoro::Task<SecureStorage::Result> FakeSecureStorage::remove(const QString &key)
{
    QPointer self(this);
    const auto error = co_await begin(u"remove"_s, key);
    if (!self)
        co_return u"store destroyed"_s;
    if (error)
        co_return error;
    entries.remove(key);
    co_return std::nullopt;
}
