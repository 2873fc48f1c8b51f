#pragma once

#include "core/state/app_state.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QtQmlIntegration>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

// The account pages the settings rows open. Each controller is created by its page, loads once when started and
// again after its own changes, and reports results through `toast`; a reply that comes after the page went
// away changes nothing.

// Name, user name, about text and photo of the signed-in user.
class EditProfileController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(QString name MEMBER m_name NOTIFY nameChanged)
    Q_PROPERTY(QString username MEMBER m_username NOTIFY usernameChanged)
    Q_PROPERTY(QString about MEMBER m_about NOTIFY aboutChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(bool uploading READ uploading NOTIFY uploadingChanged)
    Q_PROPERTY(QString usernameFooter READ usernameFooter CONSTANT)
public:
    using QObject::QObject;

    AppState *state() const { return m_state; }
    // The name fields take the signed-in user's values once, and the profile's about text is loaded.
    void setState(AppState *state);
    bool saving() const { return m_saving; }
    bool uploading() const { return m_uploading; }
    static QString usernameFooter();

    // The profile's about text: "status_message", else "about", else none.
    static QString aboutOf(const std::optional<QJsonObject> &profile);
    // The picture file as the dialog names it (a local path or a file: URL); empty: nothing chosen.
    static QString localPath(const QUrl &file);

    Q_INVOKABLE void save();
    Q_INVOKABLE void uploadPhoto(const QUrl &file);

Q_SIGNALS:
    void stateChanged();
    void nameChanged();
    void usernameChanged();
    void aboutChanged();
    void savingChanged();
    void uploadingChanged();
    void toast(const QString &text);

private:
    QCoro::Task<void> loadAbout();
    QCoro::Task<void> runSave();
    QCoro::Task<void> runUpload(QString path);

    QPointer<AppState> m_state;
    QString m_name;
    QString m_username;
    QString m_about;
    bool m_saving = false;
    bool m_uploading = false;
};

// The other devices of the account, signing one out, and a short-lived code that links a new device once the
// user confirms it here.
class LinkedDevicesController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged)
    // Rows {id, title, subtitle, glyph ("desktop" or "globe"), name}; empty while the first load runs.
    Q_PROPERTY(QVariantList devices READ devices NOTIFY devicesChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY devicesChanged)
    Q_PROPERTY(QString code READ code NOTIFY codeChanged)
    Q_PROPERTY(int secondsLeft READ secondsLeft NOTIFY secondsLeftChanged)
    Q_PROPERTY(QString expiresText READ expiresText NOTIFY secondsLeftChanged)
    Q_PROPERTY(bool counting READ counting NOTIFY countingChanged)
public:
    struct Timings
    {
        std::chrono::milliseconds tick{1000};
    };
    using PendingSource = std::function<QCoro::Task<QList<QJsonObject>>()>;

    explicit LinkedDevicesController(QObject *parent = nullptr);

    AppState *state() const { return m_state; }
    // Starts the first load.
    void setState(AppState *state);
    QVariantList devices() const { return m_devices; }
    bool loaded() const { return m_loaded; }
    QString code() const { return m_code; }
    int secondsLeft() const { return m_secondsLeft; }
    QString expiresText() const { return expiresText(m_secondsLeft); }
    bool counting() const { return m_countdown.isActive(); }
    bool checking() const { return m_checking; }

    void setTimings(Timings timings);
    // Where the pending link requests come from; the state's by default.
    void setPendingSource(PendingSource source) { m_pendingSource = std::move(source); }

    static QVariantMap deviceRow(const QJsonObject &device);
    // "desktop" when the name has "desktop" or the device_name has "windows" (case ignored), else "globe".
    static QString deviceGlyph(const QJsonObject &device);
    // The last activity in en_US as "d MMM, h:mm AP"; "-" without a readable time.
    static QString deviceWhen(const QJsonValue &value);
    // "Expires in m:ss".
    static QString expiresText(int seconds);
    static QString removeText(const QString &name);
    static QString approvalText(const QJsonObject &request);
    static QString requestId(const QJsonObject &request);

    Q_INVOKABLE void load();
    Q_INVOKABLE void makeCode();
    // After the alert's yes: signs the device out.
    Q_INVOKABLE void remove(const QString &deviceId);
    // The answer to the alert that `approvalAsked` opened.
    Q_INVOKABLE void answer(const QString &requestId, bool approve);
    // A code that arrived: shown with its lifetime, counting down from there (any earlier countdown replaced).
    void showCode(const QString &code, int seconds);
    // One second of the countdown.
    void tick();

Q_SIGNALS:
    void stateChanged();
    void devicesChanged();
    void codeChanged();
    void secondsLeftChanged();
    void countingChanged();
    void toast(const QString &text);
    // A device asks to link: the page asks "Is this you?" and answers with answer().
    void approvalAsked(const QString &requestId, const QString &text);
    void checkStarted(int secondsLeft);

private:
    QCoro::Task<void> runLoad();
    QCoro::Task<void> runMakeCode();
    QCoro::Task<void> runRemove(QString deviceId);
    QCoro::Task<void> checkPending();
    QCoro::Task<void> runAnswer(QString requestId, bool approve);
    void setCode(const QString &code, int seconds);
    void setSecondsLeft(int seconds);
    void stopCountdown();

    QPointer<AppState> m_state;
    Timings m_timings;
    PendingSource m_pendingSource;
    QTimer m_countdown;
    QVariantList m_devices;
    bool m_loaded = false;
    QString m_code;
    int m_secondsLeft = 0;
    bool m_checking = false;
};

// The user's starred messages; a tap opens the message's conversation.
class StarredController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged)
    // Rows {sender, avatar, when, text, convId}.
    Q_PROPERTY(QVariantList messages READ messages NOTIFY messagesChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY messagesChanged)
public:
    using QObject::QObject;

    AppState *state() const { return m_state; }
    void setState(AppState *state);
    QVariantList messages() const { return m_messages; }
    bool loaded() const { return m_loaded; }

    static QVariantMap messageRow(const QJsonObject &message);
    // The content when it is not empty, else "Photo" for an image, else "Message".
    static QString messageText(const QJsonObject &message);
    // The message's conversation, 0 when there is none to open.
    static int conversationOf(const QJsonObject &message);

    // Opens the conversation of the row; nothing for a row without one.
    Q_INVOKABLE void open(int convId);

Q_SIGNALS:
    void stateChanged();
    void messagesChanged();

private:
    QCoro::Task<void> runLoad();

    QPointer<AppState> m_state;
    QVariantList m_messages;
    bool m_loaded = false;
};

// The people the user blocked, each with Unblock.
class BlockedController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged)
    // Rows {id, name, avatar, busy}; `busy` while that person's unblock runs.
    Q_PROPERTY(QVariantList people READ people NOTIFY peopleChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY peopleChanged)
public:
    using QObject::QObject;

    AppState *state() const { return m_state; }
    void setState(AppState *state);
    QVariantList people() const;
    bool loaded() const { return m_loaded; }

    static QString personName(const QJsonObject &person);
    static int personId(const QJsonObject &person);

    // Nothing while an unblock of the same person runs: blocking is a toggle on the service.
    Q_INVOKABLE void unblock(int userId);

Q_SIGNALS:
    void stateChanged();
    void peopleChanged();
    void toast(const QString &text);

private:
    QCoro::Task<void> runLoad();
    QCoro::Task<void> runUnblock(int userId);

    QPointer<AppState> m_state;
    QList<QJsonObject> m_people;
    QSet<int> m_busy;
    bool m_loaded = false;
};
