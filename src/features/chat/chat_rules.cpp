#include "chat_rules.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

QString orEmpty(const std::optional<QString> &text)
{
    return text.value_or(QString());
}

std::optional<QString> optionalText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

QVariantMap entry(const QString &value, const QString &label, bool destructive = false)
{
    return {{u"value"_s, value}, {u"label"_s, label}, {u"destructive"_s, destructive}};
}

} // namespace

QString ChatRules::quoteText(const Msg &m)
{
    if (m.isImage())
        return u"Photo"_s;
    if (m.isAudio())
        return u"Voice message"_s;
    if (m.isVideo())
        return u"Video"_s;
    if (m.isFile())
        return m.fileName && !m.fileName->isEmpty() ? *m.fileName : u"File"_s;
    return m.content && !m.content->isEmpty() ? *m.content : u"Message"_s;
}

QString ChatRules::replyQuoteText(const std::optional<QString> &replyType, const std::optional<QString> &replyContent)
{
    const QString type = replyType.value_or(u"text"_s);
    QString text;
    if (type == u"file")
        text = u"File"_s;
    else if (type == u"video")
        text = u"Video"_s;
    else if (type == u"audio" || type == u"voice")
        text = u"Voice message"_s;
    else if (type == u"image")
        text = u"Photo"_s;
    else
        text = orEmpty(replyContent);
    return text.isEmpty() ? u"Message"_s : text;
}

QString ChatRules::bodyText(const Msg &m)
{
    if (m.deleted || m.isCall() || m.isAudio() || m.isVideo() || m.isFile())
        return {};
    return orEmpty(m.content);
}

std::optional<ChatRules::Placeholder> ChatRules::placeholder(const QString &bodyText)
{
    // The whole trimmed text: a marker at the start, blanks, then the title on the same line.
    static const QRegularExpression pattern(
        u"^(\U0001F4F7|\U0001F3A5|\U0001F3A4|\U0001F4CE|\U0001F5BC\uFE0F?)\\s*([^\\n\\r\\x{2028}\\x{2029}]*)$"_s);
    const QString trimmed = bodyText.trimmed();
    const QRegularExpressionMatch match = pattern.match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    const QString marker = match.captured(1);
    Placeholder result;
    result.title = match.captured(2).isEmpty() ? u"Media"_s : match.captured(2);
    if (marker == u"\U0001F3A5")
        result.glyph = u"video"_s;
    else if (marker == u"\U0001F3A4")
        result.glyph = u"mic"_s;
    else if (marker == u"\U0001F4CE")
        result.glyph = u"doc"_s;
    else
        result.glyph = u"photo"_s;
    return result;
}

ChatRules::CallCard ChatRules::callCard(const QString &content, bool mine)
{
    const QStringList fields = content.split(u'|');
    CallCard card;
    card.video = fields.value(0) == u"video";
    const QString status = fields.size() >= 2 ? fields.at(1) : QString();
    int seconds = 0;
    if (fields.size() >= 3) {
        bool ok = false;
        const int read = fields.at(2).toInt(&ok);
        seconds = ok ? read : 0;
    }
    card.answered = status == u"answered" || status == u"completed" || seconds > 0;
    card.missed = !card.answered && !mine;
    if (card.missed)
        card.title = card.video ? u"Missed video call"_s : u"Missed voice call"_s;
    else
        card.title = card.video ? u"Video call"_s : u"Voice call"_s;
    if (card.answered)
        card.line = mmss(std::max(seconds, 0));
    else if (status == u"rejected")
        card.line = u"Declined"_s;
    else if (card.missed)
        card.line = u"Tap the call button to call back"_s;
    else
        card.line = u"No answer"_s;
    card.glyph = card.missed ? u"callMissed"_s : mine ? u"callOut"_s : u"callIn"_s;
    card.tone = card.missed ? u"missed"_s : card.answered ? u"answered"_s : u"accent"_s;
    return card;
}

QString ChatRules::mmss(int seconds)
{
    return u"%1:%2"_s.arg(seconds / 60).arg(seconds % 60, 2, 10, QChar(u'0'));
}

ChatRules::Actions ChatRules::actions(const Msg &m, bool mine)
{
    // Messages the service has not accepted yet (negative ids) cannot be acted on there.
    Actions a;
    if (m.id < 1) {
        a.retry = mine && m.status == u"failed";
        return a;
    }
    a.reply = true;
    a.star = true;
    a.react = true;
    a.edit = mine && m.type == u"text" && !m.deleted;
    a.remove = !m.deleted;
    return a;
}

QVariantList ChatRules::moreEntries(const Msg &m, const Actions &actions, bool mine)
{
    const bool text = m.type == u"text" && m.content && !m.content->isEmpty();
    QVariantList entries;
    if (text)
        entries.append(entry(u"copy"_s, u"Copy"_s));
    if (actions.edit)
        entries.append(entry(u"edit"_s, u"Edit"_s));
    if (text)
        entries.append(entry(u"translate"_s, u"Translate"_s));
    if ((m.type == u"voice" || m.type == u"audio") && m.id > 0)
        entries.append(entry(u"transcribe"_s, u"Transcribe"_s));
    if (text)
        entries.append(entry(u"forward"_s, u"Forward"_s));
    if (actions.star)
        entries.append(entry(u"star"_s, m.starred ? u"Unstar"_s : u"Star"_s));
    if (actions.remove) {
        entries.append(entry(u"del_me"_s, u"Delete for me"_s));
        if (mine)
            entries.append(entry(u"del_all"_s, u"Delete for everyone"_s, true));
    }
    if (actions.retry)
        entries.append(failedEntries());
    return entries;
}

QVariantList ChatRules::failedEntries()
{
    return {entry(u"retry"_s, u"Retry"_s), entry(u"discard"_s, u"Delete"_s, true)};
}

QVariantList ChatRules::reactionChips(const Msg::Reactions &reactions, int myId)
{
    QVariantList chips;
    for (const auto &[emoji, users] : reactions) {
        if (users.isEmpty())
            continue;
        const QString text = users.size() == 1 ? emoji : u"%1 %2"_s.arg(emoji).arg(users.size());
        chips.append(QVariantMap{{u"emoji"_s, emoji}, {u"text"_s, text}, {u"count"_s, users.size()},
                                 {u"mine"_s, users.contains(myId)}});
    }
    return chips;
}

QString ChatRules::subtitle(bool onLan, bool isGroup, bool lanOnly, bool online)
{
    if (onLan)
        return u"On your network · LAN"_s;
    if (isGroup)
        return u"Group"_s;
    if (lanOnly)
        return u"LAN only"_s;
    if (online)
        return u"Online"_s;
    return {};
}

QList<Conv> ChatRules::forwardCandidates(const QList<Conv> &conversations, int currentId)
{
    QList<Conv> result;
    for (const Conv &c : conversations) {
        if (result.size() >= maxForward)
            break;
        if (c.id != currentId && c.id >= 1)
            result.append(c);
    }
    return result;
}

QString ChatRules::notSentText(const QString &error)
{
    return u"Not sent: "_s + error;
}

bool ChatRules::notSentConnects(const QString &error)
{
    return error.toLower().contains(u"whatsapp"_s);
}

bool ChatRules::openable(const QString &url)
{
    const QUrl parsed(url);
    return parsed.isValid() && (parsed.scheme() == u"http" || parsed.scheme() == u"https") && !parsed.host().isEmpty();
}

QString ChatRules::bubbleBody(const QString &type, bool deleted, const QVariant &content)
{
    Msg m;
    m.type = type;
    m.deleted = deleted;
    m.content = optionalText(content);
    return bodyText(m);
}

QVariantMap ChatRules::placeholderOf(const QString &bodyText)
{
    const auto p = placeholder(bodyText);
    if (!p)
        return {{u"shown"_s, false}, {u"title"_s, QString()}, {u"glyph"_s, QString()}};
    return {{u"shown"_s, true}, {u"title"_s, p->title}, {u"glyph"_s, p->glyph}};
}

QVariantMap ChatRules::callCardOf(const QVariant &content, bool mine)
{
    const CallCard c = callCard(optionalText(content).value_or(QString()), mine);
    return {{u"title"_s, c.title}, {u"line"_s, c.line}, {u"glyph"_s, c.glyph}, {u"tone"_s, c.tone}};
}

QString ChatRules::oneLine(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return out;
}

QString ChatRules::replyQuote(const QVariant &replyType, const QVariant &replyContent)
{
    return replyQuoteText(optionalText(replyType), optionalText(replyContent));
}

QString ChatRules::footerTime(const QDateTime &time)
{
    if (!time.isValid())
        return {};
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale.toString(time.time(), u"h:mm AP"_s);
}

QVariantMap ChatRules::statusLook(const QString &status)
{
    static const QString sub = u"#667781"_s;
    if (status == u"sending")
        return {{u"glyph"_s, u"clock"_s}, {u"color"_s, sub}};
    if (status == u"failed")
        return {{u"glyph"_s, u"alert"_s}, {u"color"_s, u"#EF4444"_s}};
    if (status == u"read")
        return {{u"glyph"_s, u"ticks"_s}, {u"color"_s, u"#0A84FF"_s}};
    if (status == u"delivered")
        return {{u"glyph"_s, u"ticks"_s}, {u"color"_s, sub}};
    return {{u"glyph"_s, u"tick"_s}, {u"color"_s, sub}};
}

QVariantList ChatRules::chipsOf(const QVariantList &reactions, int myId)
{
    Msg::Reactions list;
    for (const QVariant &r : reactions) {
        const QVariantMap map = r.toMap();
        QList<int> users;
        for (const QVariant &u : map.value(u"users"_s).toList())
            users.append(u.toInt());
        list.append({map.value(u"emoji"_s).toString(), users});
    }
    return reactionChips(list, myId);
}

QVariantMap ChatRules::actionsOf(qint64 msgId, bool mine, const QString &type, bool deleted)
{
    Msg m;
    m.id = msgId;
    m.type = type;
    m.deleted = deleted;
    const Actions a = actions(m, mine);
    return {{u"reply"_s, a.reply}, {u"star"_s, a.star}, {u"react"_s, a.react}, {u"edit"_s, a.edit},
            {u"remove"_s, a.remove}};
}

QVariantList ChatRules::moreOf(qint64 msgId, const QString &type, const QVariant &content, bool starred, bool mine,
                               bool deleted, const QString &status)
{
    Msg m;
    m.id = msgId;
    if (!status.isEmpty())
        m.status = status;
    m.type = type;
    m.content = optionalText(content);
    m.starred = starred;
    m.deleted = deleted;
    return moreEntries(m, actions(m, mine), mine);
}

QStringList ChatRules::reactEmoji()
{
    return {u"\U0001F44D"_s, u"\u2764\uFE0F"_s, u"\U0001F602"_s, u"\U0001F62E"_s, u"\U0001F622"_s, u"\U0001F64F"_s};
}

QStringList ChatRules::translateLanguages()
{
    return {u"English"_s, u"Urdu"_s,   u"Hindi"_s,   u"Arabic"_s,  u"Spanish"_s,
            u"French"_s,  u"German"_s, u"Turkish"_s, u"Russian"_s, u"Chinese"_s};
}

QString ChatRules::glyphPath(const QString &name)
{
    static const QHash<QString, QString> paths{
        {u"back"_s, u"M15 5 L8 12 L15 19"_s},
        {u"phone"_s, u"M6.6 3.5 L9.2 3.5 L10.6 7.6 L8.6 9.2 C9.6 11.6 12.4 14.4 14.8 15.4 L16.4 13.4 L20.5 14.8 "
                     "L20.5 17.4 C20.5 18.8 19.3 20.2 17.6 20 C10.4 19.2 4.8 13.6 4 6.4 C3.8 4.7 5.2 3.5 6.6 3.5 Z"_s},
        {u"search"_s, u"M10.5 4 A6.5 6.5 0 1 1 10.49 4 Z M15.3 15.3 L20 20"_s},
        {u"info"_s, u"M12 3 A9 9 0 1 1 11.99 3 Z M12 11 L12 16.5 M12 7.6 L12 7.8"_s},
        {u"infoMark"_s, u"M12 11 L12 16.5 M12 7.6 L12 7.8"_s},
        {u"close"_s, u"M6 6 L18 18 M18 6 L6 18"_s},
        {u"copy"_s, u"M9 9 L19 9 L19 19 L9 19 Z M15 9 L15 5 L5 5 L5 15 L9 15"_s},
        {u"smiley"_s, u"M12 3 A9 9 0 1 1 11.99 3 Z M8 14 C9.5 16.5 14.5 16.5 16 14 M9 9.5 L9 10 M15 9.5 L15 10"_s},
        {u"reply"_s, u"M10 6 L4 12 L10 18 M4 12 L14 12 C17.5 12 20 14.5 20 18"_s},
        {u"chevronDown"_s, u"M6 9 L12 15 L18 9"_s},
        {u"noEntry"_s, u"M12 3 A9 9 0 1 1 11.99 3 Z M5.6 5.6 L18.4 18.4"_s},
        {u"video"_s, u"M3 7 L15 7 L15 17 L3 17 Z M15 10.5 L21 7 L21 17 L15 13.5"_s},
        {u"mic"_s, u"M9 5 C9 2.5 15 2.5 15 5 L15 11 C15 13.5 9 13.5 9 11 Z M5.5 11 C5.5 19 18.5 19 18.5 11 M12 17 L12 21"_s},
        {u"doc"_s, u"M6 3 L14 3 L19 8 L19 21 L6 21 Z M14 3 L14 8 L19 8 M9 13 L16 13 M9 17 L16 17"_s},
        {u"photo"_s, u"M3 5 L21 5 L21 19 L3 19 Z M3 16 L9 11 L14 15 L17 12 L21 16 M15.5 8.5 L15.5 8.7"_s},
        {u"broken"_s, u"M3 5 L11 5 L9 11 L13 13 L11 19 L3 19 Z M14 5 L21 5 L21 19 L14 19 L16 13 L12 11 Z"_s},
        {u"radio"_s, u"M12 12 L12 12.2 M8.5 8.5 C6.5 10.5 6.5 13.5 8.5 15.5 M15.5 8.5 C17.5 10.5 17.5 13.5 15.5 15.5 "
                     "M5.6 5.6 C2.5 8.7 2.5 15.3 5.6 18.4 M18.4 5.6 C21.5 8.7 21.5 15.3 18.4 18.4"_s},
        {u"star"_s, u"M12 3 L14.6 9 L21 9.4 L16 13.6 L17.6 20 L12 16.5 L6.4 20 L8 13.6 L3 9.4 L9.4 9 Z"_s},
        {u"clock"_s, u"M12 3 A9 9 0 1 1 11.99 3 Z M12 7 L12 12 L15.5 14"_s},
        {u"tick"_s, u"M5 12.5 L10 17 L19 7"_s},
        {u"ticks"_s, u"M2 12.5 L7 17 L16 7 M11 16 L12 17 L21 7"_s},
        {u"alert"_s, u"M12 3 A9 9 0 1 1 11.99 3 Z M12 7 L12 13 M12 16.4 L12 16.6"_s},
        {u"callOut"_s, u"M7 17 L17 7 M9 7 L17 7 L17 15"_s},
        {u"callIn"_s, u"M17 7 L7 17 M7 9 L7 17 L15 17"_s},
        {u"callMissed"_s, u"M3 8 L10 15 L15 10 M15 14 L15 10 L11 10"_s},
        {u"external"_s, u"M14 4 L20 4 L20 10 M20 4 L11 13 M18 14 L18 20 L4 20 L4 6 L10 6"_s},
        {u"seal"_s, u"M12 2.5 L14.4 4.6 L17.6 4.4 L18.2 7.6 L21 9.2 L19.8 12 L21 14.8 L18.2 16.4 L17.6 19.6 "
                    "L14.4 19.4 L12 21.5 L9.6 19.4 L6.4 19.6 L5.8 16.4 L3 14.8 L4.2 12 L3 9.2 L5.8 7.6 L6.4 4.4 "
                    "L9.6 4.6 Z"_s},
        {u"check"_s, u"M8 12.5 L11 15.5 L16.5 9"_s},
    };
    return paths.value(name);
}
