#pragma once

#include "support/app_state_fixture.h"
#include "support/dev_service.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

using namespace Qt::Literals::StringLiterals;

// An AppState signed in to the development service as one of its seeded users (the stored sign-in restored by
// init), for tests of whole operations. `start` once per test case; `signIn` per test, after a reset.
class SignedInState
{
public:
    bool start() { return m_service.start(); }

    // Back to the seeded data, then a new AppState signed in as `user`.
    bool signIn(const QString &user = u"alice"_s, AppState::Timings timings = fastTimings())
    {
        m_fx.reset();
        m_service.control(u"reset"_s);
        const QJsonObject issued = m_service.control(u"token"_s, {{u"user"_s, user}});
        token = issued.value(u"token"_s).toString();
        me = issued.value(u"user"_s).toObject();
        m_fx = std::make_unique<AppStateFixture>(m_service.baseUrl().toString());
        m_fx->storeSession(token, QString::fromUtf8(QJsonDocument(me).toJson(QJsonDocument::Compact)));
        state = m_fx->create(timings);
        QCoro::waitFor(state->init());
        return state->sessionState()->stage() == AppState::AuthStage::LoggedIn && !token.isEmpty();
    }

    void reset() { m_fx.reset(); state = nullptr; }

    DevService &service() { return m_service; }
    AppStateFixture &fixture() { return *m_fx; }
    int myId() const { return me.value(u"id"_s).toInt(); }

    // The requests to `action` of `script` received so far, oldest first.
    QJsonArray received(const QString &scriptAndAction) { return m_service.control(u"received"_s, {{u"path"_s, scriptAndAction}}).value(u"requests"_s).toArray(); }

    // A request to the service as the signed-in user, outside AppState.
    QJsonObject ask(const QString &path, const QList<std::pair<QString, QString>> &query = {})
    {
        ApiClient client(m_service.baseUrl().toString() + u"/api"_s, nullptr);
        client.setToken(token);
        ApiRequestOptions options;
        options.query = query;
        const ApiResult result = QCoro::waitFor(client.request(path, options));
        return result.value();
    }

    // The id of the signed-in user's direct conversation with `username` on the service's own channel, or 0.
    int directWith(const QString &username)
    {
        const QJsonObject reply = ask(u"conversations.php?action=list"_s);
        for (const QJsonValue v : reply.value(u"conversations"_s).toArray()) {
            const Conv c = Conv::fromJson(v.toObject());
            if (!c.isGroup() && c.username == username)
                return c.id;
        }
        return 0;
    }

    // The seeded id of a user.
    int userId(const QString &username)
    {
        const QJsonObject reply = ask(u"users.php?action=by_username"_s, {{u"username"_s, username}});
        return reply.value(u"user"_s).toObject().value(u"id"_s).toInt();
    }

    AppState *state = nullptr;
    QString token;
    QJsonObject me;

private:
    DevService m_service;
    std::unique_ptr<AppStateFixture> m_fx;
};

// The value of `key` in a received request's query.
inline QString queryOf(const QJsonValue &request, const QString &key)
{
    return request.toObject().value(u"query"_s).toObject().value(key).toString();
}

inline QJsonObject bodyOf(const QJsonValue &request)
{
    return request.toObject().value(u"body"_s).toObject();
}
