/*
 * Reads, writes and removes the sign-in entries through the SecureStorage plugin, which is looked
 * up for each operation instead of being kept. A missing plugin is reported as an ordinary error
 * text, so callers handle it like a failed write.
 */
#include "session_store.h"

#include "plugin_registry.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString unavailable = u"secure storage unavailable"_s;

SecureStorage *store()
{
    return PluginRegistry::instance().get<SecureStorage>();
}

QCoro::Task<SessionStore::ReadResult> readKey(QLatin1StringView key)
{
    SecureStorage *s = store();
    if (!s)
        co_return SessionStore::ReadResult{std::nullopt, unavailable};
    co_return co_await s->read(key);
}

} // namespace

// The strings are taken by value so that the coroutine owns them across its waits. If the second
// write fails, the new token stays stored.
QCoro::Task<SessionStore::Result> SessionStore::save(QString token, QString userJson) const
{
    SecureStorage *s = store();
    if (!s)
        co_return unavailable;
    if (auto error = co_await s->write(tokenKey, token))
        co_return error;
    // The plugin may be gone after the wait (the process shutting down); look it up again.
    s = store();
    if (!s)
        co_return unavailable;
    co_return co_await s->write(userKey, userJson);
}

QCoro::Task<SessionStore::ReadResult> SessionStore::readToken() const
{
    co_return co_await readKey(tokenKey);
}

QCoro::Task<SessionStore::ReadResult> SessionStore::readUser() const
{
    co_return co_await readKey(userKey);
}

QCoro::Task<SessionStore::Result> SessionStore::clear() const
{
    Result firstError;
    for (const QLatin1StringView key : allKeys) {
        // Looked up for each key, since the plugin may disappear during the wait for the previous
        // removal.
        SecureStorage *s = store();
        Result error = s ? co_await s->remove(key) : Result(unavailable);
        if (error && !firstError)
            firstError = std::move(error);
    }
    co_return firstError;
}
