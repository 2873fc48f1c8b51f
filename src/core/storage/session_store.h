#pragma once

#include "secure_storage.h"

#include <QCoro/QCoroTask>
#include <QLatin1StringView>
#include <QString>

#include <array>

// The stored sign-in (bearer token and signed-in user JSON) in the platform's encrypted store, reached through
// the secure-storage plugin. Holds no data; errors of the store are returned to the caller.
class SessionStore
{
public:
    static constexpr QLatin1StringView tokenKey{"kestrivel_desktop_token"};
    static constexpr QLatin1StringView userKey{"kestrivel_desktop_user"};
    // Every key the application keeps in the store; `clear` deletes all of them.
    static constexpr std::array<QLatin1StringView, 2> allKeys{tokenKey, userKey};

    using Result = SecureStorage::Result;         // error text, none on success
    using ReadResult = SecureStorage::ReadResult; // stored text or none, or an error

    // The token first and the user second, each write done before the next starts; stops at the first error.
    QCoro::Task<Result> save(QString token, QString userJson) const;
    QCoro::Task<ReadResult> readToken() const;
    QCoro::Task<ReadResult> readUser() const;
    // Tries every key even after a failure and returns the first error.
    QCoro::Task<Result> clear() const;
};
