#pragma once

#include "core/state/app_state_fixture.h"
#include "core/state/navigation/navigation_fakes.h"
#include "support/dev_service.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

// Test timings for the store and the realtime loops: quick saves, reconnects and limits; the periodic refresh
// out of the way so that it never shows in a count of requests.
inline AppState::Timings storeTimings()
{
    using namespace std::chrono_literals;
    AppState::Timings t = fastTimings();
    t.storeRequestTimeout = t.waListTimeout = 5s;
    t.lanSaveDelay = 100ms;
    t.refreshInterval = 600s;
    t.sse.reconnectDelay = 200ms;
    t.sse.idleLimit = 1500ms;
    t.sse.coldCallWindow = 300ms;
    t.relay.firstBackoff = 300ms;
    t.relay.maxBackoff = 2s;
    t.relay.appPingInterval = 500ms;
    t.relay.idleLimit = 3s;
    t.relay.closeTimeout = 1s;
    return t;
}

// An AppState signed in against the development service, with its stores in a temporary folder and a
// window that records notifications.
class SignedInFixture
{
public:
    explicit SignedInFixture(DevService &service)
        : m_service(service)
    {
        QString url = service.baseUrl().toString();
        while (url.endsWith(u'/'))
            url.chop(1);
        m_fx = std::make_unique<AppStateFixture>(url);
        EnvironmentConfig::Settings settings = EnvironmentConfig::settings();
        settings.supportDirOverride = support.path();
        EnvironmentConfig::setForTests(settings);
    }

    AppState *create(AppState::Timings timings = storeTimings())
    {
        state = m_fx->create(timings);
        state->setWindow(&window);
        return state;
    }

    // Signs `user` in as a restored session and waits until the own list has loaded.
    bool signIn(const QString &user)
    {
        const QJsonObject issued = m_service.control(QStringLiteral("token"), {{QStringLiteral("user"), user}});
        const QString token = issued.value(QStringLiteral("token")).toString();
        if (token.isEmpty())
            return false;
        me = issued.value(QStringLiteral("user")).toObject();
        m_fx->storeSession(token, QString::fromUtf8(QJsonDocument(me).toJson(QJsonDocument::Compact)));
        QCoro::waitFor(state->init());
        return QTest::qWaitFor([&] {
            return state->sessionState()->stage() == AppState::AuthStage::LoggedIn && !state->store()->chats().isEmpty() && !state->store()->convLoading()
                    && !state->store()->prefetching();
        }, stateWaitMs);
    }

    int myId() const { return me.value(QStringLiteral("id")).toInt(); }

    bool control(const QString &path, const QJsonObject &body = {})
    {
        const QJsonObject reply = m_service.control(path, body);
        if (reply.value(QStringLiteral("success")) == false) {
            qWarning().noquote() << path << QJsonDocument(reply).toJson(QJsonDocument::Compact);
            return false;
        }
        return true;
    }

    // The requests received since the last `forget` whose path and query contain `filter`.
    QJsonArray received(const QString &filter)
    {
        QJsonArray out;
        for (const QJsonValue &entry : m_service.received(filter)) {
            if (entry[QStringLiteral("seq")].toInt() > m_since)
                out.append(entry);
        }
        return out;
    }

    void forget()
    {
        const QJsonArray all = m_service.received();
        m_since = all.isEmpty() ? m_since : all.last()[QStringLiteral("seq")].toInt();
    }

    QTemporaryDir support;
    RecordingWindow window;
    AppState *state = nullptr;
    QJsonObject me;

private:
    DevService &m_service;
    std::unique_ptr<AppStateFixture> m_fx;
    int m_since = 0;
};
