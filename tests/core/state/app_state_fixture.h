#pragma once

#include "config/environment_config.h"
#include "core/state/app_state.h"
#include "plugin_registry.h"
#include "support/fake_secure_storage.h"
#include "support/fake_url_launcher.h"
#include "support/state_wait.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <memory>

// Test timings: the browser poll ticks fast; request time-outs stay well above a loopback answer.
inline AppState::Timings fastTimings()
{
    AppState::Timings t;
    t.loginPollInterval = std::chrono::milliseconds(30);
    t.deepLinkDelay = std::chrono::milliseconds(20);
    t.otpTimeout = t.loginStartTimeout = t.loginPollTimeout = t.loginCancelTimeout = std::chrono::seconds(5);
    t.qrGenerateTimeout = t.qrPollTimeout = t.linkCodeTimeout = std::chrono::seconds(5);
    return t;
}

// The plugins an AppState reaches (secure store, browser) as fakes, and the service and the local network on
// loopback: the service at `serviceUrl`, the local-network service on free ports of 127.0.0.1.
class AppStateFixture
{
public:
    explicit AppStateFixture(const QString &serviceUrl)
    {
        EnvironmentConfig::Settings settings;
        settings.serviceHost = QStringLiteral("service.invalid");
        settings.serviceUrlOverride = serviceUrl;
        settings.lanBind = QStringLiteral("127.0.0.1");
        settings.lanUdpPort = freeUdpPort();
        settings.lanTcpPort = freeTcpPort();
        settings.instancePort = freeTcpPort();
        // The conversation store's files go to a folder of this test, not the user's.
        settings.supportDirOverride = supportDir.path();
        EnvironmentConfig::setForTests(settings);
        PluginRegistry::instance().set(QString::fromLatin1(SecureStorage::pluginName), &store);
        PluginRegistry::instance().set(QString::fromLatin1(UrlLauncher::pluginName), &browser);
    }

    ~AppStateFixture()
    {
        if (state)
            state->dispose();
        state.reset();
        PluginRegistry::instance().clear();
    }

    AppState *create(AppState::Timings timings = fastTimings())
    {
        if (state)
            state->dispose();
        state = std::make_unique<AppState>(timings);
        return state.get();
    }

    void storeSession(const QString &token, const QString &userJson)
    {
        store.entries.insert(QString(SessionStore::tokenKey), token);
        store.entries.insert(QString(SessionStore::userKey), userJson);
    }

    int tokenWrites() const { return store.log.count(QStringLiteral("write:") + QString(SessionStore::tokenKey)); }

    static quint16 freeUdpPort()
    {
        QUdpSocket socket;
        socket.bind(QHostAddress::LocalHost, 0);
        return socket.localPort();
    }

    static quint16 freeTcpPort()
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        return server.serverPort();
    }

    QTemporaryDir supportDir;
    FakeSecureStorage store;
    FakeUrlLauncher browser;
    std::unique_ptr<AppState> state;
};
