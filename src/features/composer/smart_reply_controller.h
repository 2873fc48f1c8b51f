#pragma once

#include "core/models/conv.h"
#include "core/models/msg.h"
#include "core/state/app_state.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <optional>

class MessageListModel;

// Suggested answers in a conversation with the assistant (asked of Messaging): asked for the newest shown message when it is a peer's
// text, shown until one is used or dismissed; a used or dismissed message never asks again in this pane, and the
// answer for an older message than the one asked for last is not shown.
class SmartReplyController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged REQUIRED)
    Q_PROPERTY(int convId READ convId WRITE setConvId NOTIFY stateChanged)
    // The shown messages, newest first (the pane's list after its search).
    Q_PROPERTY(MessageListModel *messages READ messages WRITE setMessages NOTIFY stateChanged)
    Q_PROPERTY(bool editing READ editing WRITE setEditing NOTIFY inputsChanged)
    Q_PROPERTY(bool recording READ recording WRITE setRecording NOTIFY inputsChanged)
    Q_PROPERTY(bool assistant READ assistant NOTIFY barChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY barChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY barChanged)
    Q_PROPERTY(QStringList suggestions READ suggestions NOTIFY barChanged)

public:
    // The conversation is the assistant's: flagged so, or named after it.
    static bool isAssistant(const Conv &conv);
    // The message to ask for, when the gate holds: the newest shown one, a peer's undeleted text with an id
    // above 0 that was not used or dismissed, while nothing is being edited or recorded.
    static std::optional<qint64> candidate(bool assistant, const std::optional<Msg> &newest, bool editing,
                                           bool recording, int myId, const QSet<qint64> &dismissed);

    explicit SmartReplyController(QObject *parent = nullptr);

    AppState *state() const { return m_state; }
    void setState(AppState *state);
    int convId() const { return m_convId; }
    void setConvId(int id);
    MessageListModel *messages() const { return m_messages; }
    void setMessages(MessageListModel *model);
    bool editing() const { return m_editing; }
    void setEditing(bool editing);
    bool recording() const { return m_recording; }
    void setRecording(bool recording);
    bool assistant() const;
    bool shown() const;
    bool loading() const { return m_loading; }
    QStringList suggestions() const { return m_suggestions; }
    qint64 suggestFor() const { return m_suggestFor; }
    const QSet<qint64> &dismissedIds() const { return m_dismissed; }

    // A chip was tapped: its text is sent and the suggestions go.
    Q_INVOKABLE void choose(const QString &text);
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void stateChanged();
    void inputsChanged();
    void barChanged();
    void toBottom();

private:
    std::optional<Conv> conversation() const;
    std::optional<Msg> newest() const;
    void schedule();
    void evaluate();
    QCoro::Task<void> request(qint64 id, QString content);

    QPointer<AppState> m_state;
    QPointer<MessageListModel> m_messages;
    QList<QMetaObject::Connection> m_connections;
    int m_convId = 0;
    bool m_editing = false;
    bool m_recording = false;
    qint64 m_suggestFor = 0;
    QStringList m_suggestions;
    bool m_loading = false;
    QSet<qint64> m_dismissed;
    QTimer m_after; // the gate is looked at once the current change has been drawn
};
