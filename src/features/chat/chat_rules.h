#pragma once

#include "core/models/conv.h"
#include "core/models/msg.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The rules of the open conversation and of one message, as pure functions: what a bubble holds and how it is
// labelled, which actions a message offers, the header's texts. The QML of the pane binds to these.
class ChatRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    struct CallCard
    {
        bool video = false;
        bool answered = false;
        bool missed = false;
        QString title;
        QString line;
        QString glyph; // "callMissed", "callOut" or "callIn"
        QString tone;  // "missed", "answered" or "accent"
    };
    struct Placeholder
    {
        QString title;
        QString glyph; // "video", "mic", "doc" or "photo"
    };
    // What a row may offer; an action left out is not shown at all.
    struct Actions
    {
        bool reply = false;
        bool star = false;
        bool react = false;
        bool edit = false;
        bool remove = false;
        bool retry = false; // an own message the service never took: sent again or dropped
    };

    static constexpr int maxForward = 30;

    // The one-line summary of a message (reply bar, quotes of the own side).
    static QString quoteText(const Msg &m);
    // The text of a quoted reply inside a bubble, from the message's reply fields.
    static QString replyQuoteText(const std::optional<QString> &replyType, const std::optional<QString> &replyContent);
    // The text a bubble shows as its body; "" for none.
    static QString bodyText(const Msg &m);
    // A forwarded media message of the WhatsApp bridge: a marker, then its title.
    static std::optional<Placeholder> placeholder(const QString &bodyText);
    static CallCard callCard(const QString &content, bool mine);
    // Minutes and two-digit seconds: 75 gives 1:15.
    static QString mmss(int seconds);
    static Actions actions(const Msg &m, bool mine);
    // The More menu of a row: [{value, label, destructive}] in the menu's order.
    static QVariantList moreEntries(const Msg &m, const Actions &actions, bool mine);
    // The menu of a failed message's mark: "Retry" and "Delete".
    static QVariantList failedEntries();
    // Reaction chips: [{emoji, text, mine}] of the reactions that still have users.
    static QVariantList reactionChips(const Msg::Reactions &reactions, int myId);
    static QString subtitle(bool onLan, bool isGroup, bool lanOnly, bool online);
    // Where a message may be forwarded: the list's own conversations other than the current one, the first 30.
    static QList<Conv> forwardCandidates(const QList<Conv> &conversations, int currentId);
    // The "Not sent" bar's text, and whether it carries the WhatsApp "Connect" action.
    static QString notSentText(const QString &error);
    static bool notSentConnects(const QString &error);
    // Only web addresses leave the application for the platform's handler.
    static bool openable(const QString &url);

    // The same for QML, from a message row's roles (see MessageListModel).
    Q_INVOKABLE static QString bubbleBody(const QString &type, bool deleted, const QVariant &content);
    Q_INVOKABLE static QVariantMap placeholderOf(const QString &bodyText);
    Q_INVOKABLE static QVariantMap callCardOf(const QVariant &content, bool mine);
    Q_INVOKABLE static QString replyQuote(const QVariant &replyType, const QVariant &replyContent);
    Q_INVOKABLE static QString footerTime(const QDateTime &time);
    // {glyph, color} of an own message's delivery status.
    Q_INVOKABLE static QVariantMap statusLook(const QString &status);
    Q_INVOKABLE static QVariantList chipsOf(const QVariantList &reactions, int myId);
    Q_INVOKABLE static QStringList reactEmoji();
    Q_INVOKABLE static QString mmssText(int seconds) { return mmss(seconds); }
    // {reply, star, react, edit, remove} of a row.
    Q_INVOKABLE static QVariantMap actionsOf(qint64 msgId, bool mine, const QString &type, bool deleted);
    Q_INVOKABLE static QVariantList moreOf(qint64 msgId, const QString &type, const QVariant &content, bool starred,
                                           bool mine, bool deleted, const QString &status = {});
    Q_INVOKABLE static QVariantList failedMenu() { return failedEntries(); }
    Q_INVOKABLE static QStringList translateLanguages();
    // The frosted menu's entries of those languages: [{value, label}], both the language's name.
    Q_INVOKABLE static QVariantList translateMenu();
    Q_INVOKABLE static bool canOpen(const QString &url) { return openable(url); }
    // A name from outside as one line: every line or paragraph break (and other control character) becomes a
    // blank, so the label keeps to its line and is cut with an ellipsis.
    Q_INVOKABLE static QString oneLine(const QString &text);
};
