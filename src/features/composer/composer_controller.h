#pragma once

#include "core/models/conv.h"
#include "core/state/app_state.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

class VoiceNote;

// The composer of one open conversation: whether there is text to send, sending it or finishing an edit,
// attaching a file, and the voice note with its recording bar. The pane tells it the conversation, the edit in
// progress and whether the conversation is local-network only; it answers with a snack text, a scroll to the
// newest end or the end of the edit.
class ComposerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged REQUIRED)
    Q_PROPERTY(int convId READ convId WRITE setConvId NOTIFY stateChanged)
    // The own message being edited; 0 when none.
    Q_PROPERTY(qint64 editingId READ editingId WRITE setEditingId NOTIFY editingChanged)
    Q_PROPERTY(bool lanOnly READ lanOnly WRITE setLanOnly NOTIFY lanOnlyChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool hasText READ hasText NOTIFY hasTextChanged)
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY secondsChanged)
    Q_PROPERTY(int seconds READ seconds NOTIFY secondsChanged)

public:
    explicit ComposerController(QObject *parent = nullptr);
    ~ComposerController() override;

    AppState *state() const { return m_state; }
    void setState(AppState *state);
    int convId() const { return m_convId; }
    void setConvId(int id);
    qint64 editingId() const { return m_editingId; }
    void setEditingId(qint64 id);
    bool lanOnly() const { return m_lanOnly; }
    void setLanOnly(bool lanOnly);
    QString text() const { return m_text; }
    void setText(const QString &text);
    bool hasText() const { return m_hasText; }
    bool recording() const;
    int seconds() const;
    QString timeText() const;
    VoiceNote *voiceNote() const { return m_voice; }

    // Sends the text, or saves the edit in progress. True when the composer is to be emptied (there was text).
    Q_INVOKABLE bool send(const QString &text);
    // A file chosen in the dialog (a local path or a file: URL).
    Q_INVOKABLE void attach(const QUrl &file);
    // The round button without text: a voice note starts.
    Q_INVOKABLE void startRecording();
    Q_INVOKABLE void stopRecording(bool send);

Q_SIGNALS:
    void stateChanged();
    void editingChanged();
    void lanOnlyChanged();
    void textChanged();
    void hasTextChanged();
    void recordingChanged();
    void secondsChanged();
    void snack(const QString &text);
    void toBottom();
    // The edit is being saved: the pane closes its edit bar.
    void editEnded();

private:
    std::optional<Conv> conversation() const;
    QCoro::Task<void> saveEdit(Conv conv, Msg msg, QString text);
    QCoro::Task<void> sendFile(Conv conv, QString path, QString fileName, QString type);

    QPointer<AppState> m_state;
    int m_convId = 0;
    qint64 m_editingId = 0;
    bool m_lanOnly = false;
    QString m_text;
    bool m_hasText = false;
    VoiceNote *m_voice = nullptr;
};
