#pragma once

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>

using namespace Qt::Literals::StringLiterals;

struct UpdateInstaller;

// Keeps the installed program current: reads the update feed, downloads a newer build, verifies and
// unpacks it, and installs it (a script replaces the program folder after this process ends) as soon
// as `canInstall` allows. One process-wide object; its outcome is always the state, never an exception.
class UpdateService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
public:
    struct Timings
    {
        std::chrono::milliseconds firstCheck{25'000};
        std::chrono::milliseconds checkInterval{7'200'000};
        std::chrono::milliseconds feedTimeout{20'000};
        std::chrono::milliseconds headTimeout{30'000};   // download: until the reply head
        std::chrono::milliseconds chunkTimeout{60'000};  // download: between chunks
        std::chrono::milliseconds installRetry{60'000};  // while `canInstall` says no
        std::chrono::milliseconds exitDelay{600};        // after the installer has started
    };

    // The running program and the steps that leave this process; tests replace parts of it.
    struct Host
    {
        QString programPath;     // the running program; its folder is the one replaced
        QString workDir;         // archives, unpacked builds and the script
        QString programFileName; // what an unpacked build must hold
        std::function<void(const QString &title, const QString &body)> notify;
        std::function<bool(const UpdateInstaller &installer)> startInstaller; // detached
        std::function<void()> exitProcess;                                   // with code 0

        static Host current();
    };

    static UpdateService *instance();
    UpdateService(const Timings &timings, Host host, QObject *parent = nullptr);
    ~UpdateService() override;

    // First check after `firstCheck`, then every `checkInterval` (replacing earlier timers).
    Q_INVOKABLE void start();
    // One check; a manual one leaves "latest" or "error" for the settings row to show.
    Q_INVOKABLE void check(bool manual = false);

    QString state() const { return m_state; }
    double progress() const { return m_progress; }
    QString error() const { return m_error; } // empty: none
    bool checking() const { return m_checking; }
    QString readyDir() const { return m_readyDir; }
    const Timings &timings() const { return m_timings; }

    // Asked before each install attempt; false (a call is running) retries after `installRetry`.
    std::function<bool()> canInstall;

Q_SIGNALS:
    void changed();

private:
    UpdateService();
    QCoro::Task<void> runCheck(bool manual);
    QCoro::Task<QString> fetchAndPrepare(bool manual);
    QCoro::Task<QString> downloadAndPrepare(const QUrl &url, const QString &sha256, qint64 build);
    void attemptInstall();
    void install();
    void setState(const QString &state);

    Timings m_timings;
    Host m_host;
    QNetworkAccessManager m_network;
    QTimer m_firstCheckTimer;
    QTimer m_checkTimer;
    QTimer m_retryTimer;
    QTimer m_exitTimer;
    QString m_state = u"idle"_s;
    double m_progress = 0;
    QString m_error;
    QString m_readyDir;
    bool m_checking = false;
};
