/*
 * Decides what the chat shows for a message, a call or a conversation: quotes, bodies, call cards,
 * menus, the header line and status marks. The rules work on typed values such as Msg and keep no
 * state between calls beyond constants built once. A second group, meant for QML, rebuilds a Msg
 * or an optional from loose role values, runs the same rule and packs the result into a map or
 * list, so a rule is written once. Permissions flow one way: actions() settles what a row may do
 * and moreEntries() turns that into the ordered menu.
 */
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

// QML's undefined arrives as an invalid variant and its null as a null one; both become nullopt.
// An empty string stays a value, so the rules test for emptiness themselves.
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
    // A file without a usable name still gets a label, so the quote is not blank.
    if (m.isFile())
        return m.fileName && !m.fileName->isEmpty() ? *m.fileName : u"File"_s;
    return m.content && !m.content->isEmpty() ? *m.content : u"Message"_s;
}

QString ChatRules::replyQuoteText(const std::optional<QString> &replyType, const std::optional<QString> &replyContent)
{
    // A missing reply type is looked up as text. The content is used only when the type yields no
    // media label, and "Message" stands in when that is empty too.
    QString text = Msg::mediaLabel(replyType.value_or(u"text"_s));
    if (text.isEmpty())
        text = orEmpty(replyContent);
    return text.isEmpty() ? u"Message"_s : text;
}

QString ChatRules::bodyText(const Msg &m)
{
    // Images are not in this list, so the content of an image message does come out as its body.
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
    // Text that goes on to a further line after the title does not match and stays an ordinary
    // body.
    if (!match.hasMatch())
        return std::nullopt;
    const QString marker = match.captured(1);
    Placeholder result;
    // A marker with nothing after it is still a placeholder, titled "Media".
    result.title = match.captured(2).isEmpty() ? u"Media"_s : match.captured(2);
    // The last branch takes both picture markers, so the optional variation selector U+FE0F in the
    // captured marker needs no comparison of its own.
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
    // A positive duration counts as answered whatever the status says. Missed is then left for
    // incoming calls only; an own unanswered call is not missed.
    card.answered = status == u"answered" || status == u"completed" || seconds > 0;
    card.missed = !card.answered && !mine;
    if (card.missed)
        card.title = card.video ? u"Missed video call"_s : u"Missed voice call"_s;
    else
        card.title = card.video ? u"Video call"_s : u"Voice call"_s;
    // The order matters: an incoming rejected call is also missed, so its title says missed while
    // its line says "Declined", not the hint to call back. A negative duration with an answered
    // status shows as 0:00.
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

// Minutes are not folded into hours, so 3605 seconds give 60:05.
QString ChatRules::mmss(int seconds)
{
    return u"%1:%2"_s.arg(seconds / 60).arg(seconds % 60, 2, 10, QChar(u'0'));
}

ChatRules::Actions ChatRules::actions(const Msg &m, bool mine)
{
    // Messages the service has not accepted yet (negative ids) cannot be acted on there.
    Actions a;
    // Id 0 is handled like the negative ones: every action stays off except retry, which needs an
    // own message whose status is failed.
    if (m.id < 1) {
        a.retry = mine && m.status == u"failed";
        return a;
    }
    a.reply = true;
    a.star = true;
    a.react = true;
    a.edit = mine && m.type == u"text" && !m.deleted;
    // Ownership does not matter here, since another person's message can be deleted for oneself;
    // moreEntries() checks it before offering deletion for everyone.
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
    // Actions has no flag for transcribing, so the need for an accepted id is checked here.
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
    // actions() sets retry only where star, edit and remove are off. A failed own text message
    // therefore lists Copy, Translate, Forward, Retry and Delete.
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
    // A lone user shows just the emoji, while three users show the emoji followed by 3. A reaction
    // whose user list has become empty gets no chip.
    for (const auto &[emoji, users] : reactions) {
        if (users.isEmpty())
            continue;
        const QString text = users.size() == 1 ? emoji : u"%1 %2"_s.arg(emoji).arg(users.size());
        chips.append(QVariantMap{{u"emoji"_s, emoji}, {u"text"_s, text}, {u"count"_s, users.size()},
                                 {u"mine"_s, users.contains(myId)}});
    }
    return chips;
}

// The order of the tests is the priority: a group reached over the local network shows the LAN
// text, not "Group". With no case true the line is empty.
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
        // The limit counts accepted conversations, not examined ones, so skipped entries do not
        // use up places. The order of the input is kept.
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
    // The action hangs on the wording of the error, compared without regard to case.
    return error.toLower().contains(u"whatsapp"_s);
}

bool ChatRules::openable(const QString &url)
{
    const QUrl parsed(url);
    return parsed.isValid() && (parsed.scheme() == u"http" || parsed.scheme() == u"https") && !parsed.host().isEmpty();
}

QString ChatRules::bubbleBody(const QString &type, bool deleted, const QVariant &content)
{
    // Only the fields set here come from the row; the rest keep Msg's defaults.
    Msg m;
    m.type = type;
    m.deleted = deleted;
    m.content = optionalText(content);
    return bodyText(m);
}

QVariantMap ChatRules::placeholderOf(const QString &bodyText)
{
    const auto p = placeholder(bodyText);
    // Both results carry the same keys, so a binding can read title and glyph without first
    // testing shown.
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
        // The line and paragraph separators have Unicode categories of their own and need separate
        // tests. Characters are replaced one for one, so a carriage return with a line feed
        // becomes two blanks.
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
    // The locale is fixed, so the format does not follow the system's: 13:05 gives "1:05 PM". The
    // time is taken as the value holds it, without converting its time zone.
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
    // Delivered and read share the double tick and differ only in colour. A status not named here,
    // the empty one included, falls through to the single tick.
    if (status == u"delivered")
        return {{u"glyph"_s, u"ticks"_s}, {u"color"_s, sub}};
    return {{u"glyph"_s, u"tick"_s}, {u"color"_s, sub}};
}

QVariantList ChatRules::chipsOf(const QVariantList &reactions, int myId)
{
    Msg::Reactions list;
    for (const QVariant &r : reactions) {
        // Missing keys read as an empty emoji or user list, and reactionChips() then drops an
        // entry without users.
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
    // Retry is not in this map: it depends on the status, which this call does not receive.
    // moreOf() does take one.
    return {{u"reply"_s, a.reply}, {u"star"_s, a.star}, {u"react"_s, a.react}, {u"edit"_s, a.edit},
            {u"remove"_s, a.remove}};
}

QVariantList ChatRules::moreOf(qint64 msgId, const QString &type, const QVariant &content, bool starred, bool mine,
                               bool deleted, const QString &status)
{
    Msg m;
    m.id = msgId;
    // An empty status, which is the default argument, leaves the one a new Msg starts with.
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

QVariantList ChatRules::translateMenu()
{
    QVariantList entries;
    for (const QString &language : translateLanguages())
        entries.append(QVariantMap{{u"value"_s, language}, {u"label"_s, language}});
    // Label and value are the same text, and these entries have no destructive key, unlike those
    // made by entry().
    return entries;
}
