// The assistant's side of messaging: translation, voice-note transcripts (kept per message) and the suggested
// answers in the assistant's conversation.
#include "messaging.h"

#include "app_state.h"
#include "core/models/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::Literals::StringLiterals;

namespace {

// A suggested answer as text: numbers without a needless fraction, lists and objects as compact JSON.
QString replyText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        // A whole number survives the round trip through qint64 and prints without a fraction: 3.0
        // gives "3". For 2.5 the round trip gives 2, which differs, so the double itself is
        // printed as "2.5".
        const double d = value.toDouble();
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d);
    }
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // Null and undefined give an empty text, which smartRepliesOf drops as blank.
    default:
        return {};
    }
}

} // namespace

QCoro::Task<std::optional<QString>> Messaging::aiTranslate(QString text, QString lang)
{
    QPointer self(this);
    const QString path = u"ai.php?action=translate"_s;
    const QJsonObject body{{u"text"_s, text}, {u"lang"_s, lang}};
    const ApiRequestOptions options = m_root.requestOptions(ApiMethod::Post, body);
    const ApiResult result = co_await m_root.api()->request(path, options);
    if (!self || !result.ok())
        co_return std::nullopt;
    co_return JsonRead::textOrNone(result.value().value("translation"_L1));
}

QCoro::Task<std::optional<QString>> Messaging::aiTranscribe(qint64 messageId)
{
    // A known transcript is answered without a request. A failure or a reply without text is not
    // stored below, so the next call for that message asks the service again.
    if (const auto known = m_transcripts.find(messageId))
        co_return known;
    // The object may be destroyed while the request runs; the pointer is null then, and the write
    // to m_transcripts below is not reached.
    QPointer self(this);
    const QString path = u"ai.php?action=transcribe_text"_s;
    const QJsonObject body{{u"message_id"_s, messageId}};
    const ApiRequestOptions options = m_root.requestOptions(ApiMethod::Post, body);
    const ApiResult result = co_await m_root.api()->request(path, options);
    if (!self || !result.ok())
        co_return std::nullopt;
    const std::optional<QString> text = JsonRead::textOrNone(result.value().value("text"_L1));
    if (text)
        m_transcripts.store(messageId, *text);
    co_return text;
}

QStringList Messaging::smartRepliesOf(const QJsonObject &reply)
{
    QStringList out;
    // A missing or non-array "replies" reads as an empty array and gives an empty list.
    for (const QJsonValue &value : reply.value("replies"_L1).toArray()) {
        const QString text = replyText(value);
        // Trimming serves the test alone; a kept text keeps its outer spaces. Blanks do not count
        // towards the limit: ["", "A", null, "B", "C", "D"] gives A, B, C.
        if (text.trimmed().isEmpty())
            continue;
        out.append(text);
        if (out.size() == maxSmartReplies)
            break;
    }
    return out;
}

QCoro::Task<std::optional<QStringList>> Messaging::aiSmartReplies(int convId, QString message)
{
    QPointer self(this);
    const QString path = u"ai.php?action=smart_reply"_s;
    ApiRequestOptions options = m_root.requestOptions(ApiMethod::Post, QJsonObject{{u"conversation_id"_s, convId}, {u"message"_s, message}});
    // Set after requestOptions(), so this limit replaces whatever timeout those options carry.
    options.timeout = m_root.timings().smartReplyTimeout;
    const ApiResult result = co_await m_root.api()->request(path, options);
    if (!self || !result.ok())
        co_return std::nullopt;
    // An answered request without usable suggestions gives an empty list, which callers can tell
    // from the none of a failure.
    co_return smartRepliesOf(result.value());
}
