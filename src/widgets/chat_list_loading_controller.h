#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>

// What the conversation list says while a channel's list loads: a message that steps on every few seconds
// and then stays on the last one.
class ChatListLoadingController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool whatsApp READ whatsApp WRITE setWhatsApp NOTIFY messageChanged)
    Q_PROPERTY(int index READ index NOTIFY messageChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    // Every message of the current channel, in order: the view keys one text by each index.
    Q_PROPERTY(QStringList messageList READ messageList NOTIFY messageChanged)
public:
    static constexpr int messages = 4;

    explicit ChatListLoadingController(QObject *parent = nullptr);
    ChatListLoadingController(std::chrono::milliseconds step, QObject *parent = nullptr);

    bool whatsApp() const { return m_whatsApp; }
    void setWhatsApp(bool whatsApp);
    int index() const { return m_index; }
    QString message() const { return messageAt(m_index, m_whatsApp); }
    QStringList messageList() const;
    static QString messageAt(int index, bool whatsApp);

    void classBegin() override {}
    void componentComplete() override { m_step.start(); }

Q_SIGNALS:
    void messageChanged();

private:
    QTimer m_step;
    bool m_whatsApp = false;
    int m_index = 0;
};
