/*
 * Takes what the user types, attaches or records and hands it to the messaging service of the
 * application state. The conversation is looked up by id at the moment it is needed, so a missing
 * state or unknown id shows up as an empty optional. Texts are sent without waiting, while edits
 * and files run as coroutines that report an error through snack. Recording lives in the voice
 * note, whose signals are passed on as this object's own.
 */
#include "composer_controller.h"

#include "chat_rules.h"
#include "composer_rules.h"
#include "voice_note.h"

#include "audio_recording.h"
#include "plugin_registry.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

// The voice note is a child of this object and is deleted with it.
ComposerController::ComposerController(QObject *parent)
    : QObject(parent)
    , m_voice(new VoiceNote(PluginRegistry::instance().get<AudioRecording>(), this))
{
    connect(m_voice, &VoiceNote::recordingChanged, this, &ComposerController::recordingChanged);
    connect(m_voice, &VoiceNote::secondsChanged, this, &ComposerController::secondsChanged);
    connect(m_voice, &VoiceNote::message, this, &ComposerController::snack);
    connect(m_voice, &VoiceNote::sending, this, &ComposerController::toBottom);
    // The conversation is looked up when the sender is called, not when it is installed. The inner
    // lambda captures nothing, so its coroutine does not depend on the temporary closure.
    m_voice->setSender([this](QString path, QString fileName, int seconds) -> QCoro::Task<std::optional<QString>> {
        const std::optional<Conv> conv = conversation();
        if (!m_state || !conv)
            return []() -> QCoro::Task<std::optional<QString>> { co_return VoiceNote::couldNotSend; }();
        return m_state->messaging()->sendFileAt(*conv, path, fileName, u"audio"_s, seconds);
    });
}

ComposerController::~ComposerController() = default;

void ComposerController::setState(AppState *state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void ComposerController::setConvId(int id)
{
    if (m_convId == id)
        return;
    m_convId = id;
    Q_EMIT stateChanged();
}

void ComposerController::setEditingId(qint64 id)
{
    if (m_editingId == id)
        return;
    m_editingId = id;
    Q_EMIT editingChanged();
}

void ComposerController::setLanOnly(bool lanOnly)
{
    if (m_lanOnly == lanOnly)
        return;
    m_lanOnly = lanOnly;
    Q_EMIT lanOnlyChanged();
}

void ComposerController::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    Q_EMIT textChanged();
    // Text of blanks only counts as none, and the signal fires only when the answer flips: going
    // from "a" to "ab" changes the text but not hasText.
    const bool has = !text.trimmed().isEmpty();
    if (has != m_hasText) {
        m_hasText = has;
        Q_EMIT hasTextChanged();
    }
}

bool ComposerController::recording() const
{
    return m_voice->recording();
}

int ComposerController::seconds() const
{
    return m_voice->seconds();
}

QString ComposerController::timeText() const
{
    return ChatRules::mmss(m_voice->seconds());
}

std::optional<Conv> ComposerController::conversation() const
{
    return m_state ? m_state->store()->conversation(m_convId) : std::nullopt;
}

bool ComposerController::send(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    const std::optional<Conv> conv = conversation();
    if (m_editingId != 0) {
        const qint64 id = m_editingId;
        std::optional<Msg> msg;
        if (conv) {
            // The message is copied out of the store before the edit is closed below, so saving
            // does not depend on editingId any more.
            for (const Msg &m : m_state->store()->messagesFor(*conv)) {
                if (m.id == id)
                    msg = m;
            }
        }
        // The edit closes before the service has answered; a later failure appears only as a
        // snack.
        Q_EMIT editEnded();
        setEditingId(0);
        if (conv && msg)
            saveEdit(*conv, *msg, trimmed);
        return true;
    }
    // The state trims the text and takes the reply target; the composer does not wait for it.
    if (conv)
        m_state->messaging()->sendText(*conv, text);
    Q_EMIT toBottom();
    return true;
}

// The parameters are taken by value because they must outlive the caller while the coroutine is
// suspended. The composer may be destroyed during that wait, so the guarded pointer is checked
// before a signal is emitted. An empty optional means success.
QCoro::Task<void> ComposerController::saveEdit(Conv conv, Msg msg, QString text)
{
    QPointer self(this);
    const std::optional<QString> error = co_await m_state->messaging()->editMessage(conv, msg, text);
    if (self && error)
        Q_EMIT snack(*error);
}

void ComposerController::attach(const QUrl &file)
{
    if (m_lanOnly)
        return;
    const std::optional<Conv> conv = conversation();
    // A plain path has no file scheme, so QUrl does not treat it as a local file and toString()
    // gives it back.
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
    if (!conv || path.isEmpty())
        return;
    const QString name = QFileInfo(path).fileName();
    Q_EMIT toBottom();
    sendFile(*conv, path, name, ComposerRules::fileType(name));
}

QCoro::Task<void> ComposerController::sendFile(Conv conv, QString path, QString fileName, QString type)
{
    // As in saveEdit(), the guard covers the composer being deleted before the upload ends.
    QPointer self(this);
    const std::optional<QString> error = co_await m_state->messaging()->sendFileAt(conv, path, fileName, type);
    if (self && error)
        Q_EMIT snack(*error);
}

void ComposerController::startRecording()
{
    m_voice->start(m_lanOnly);
}

void ComposerController::stopRecording(bool send)
{
    m_voice->stop(send);
}
