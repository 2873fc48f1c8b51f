#pragma once

// What the chat screen tests share: one development service for the test case, a window signed in as alice
// with a conversation open, and ways to reach a message's row.

#include "core/state/message_list_model.h"
#include "support/screen_harness.h"

#include <QJsonObject>
#include <QObject>
#include <QQuickItem>
#include <QTest>

#include <optional>

using namespace Qt::Literals::StringLiterals;

class ChatScreenFixture : public QObject
{
protected:
    DevService m_service;

    static QString text(ScreenHarness &h, const QString &name)
    {
        QQuickItem *item = h.find(name);
        return item ? item->property("text").toString() : u"<missing %1>"_s.arg(name);
    }
    static int convIdOf(ScreenHarness &h, const QString &title)
    {
        for (const Conv &c : h.state()->conversations()) {
            if (c.title == title)
                return c.id;
        }
        return 0;
    }
    static MessageListModel *messages(ScreenHarness &h) { return h.state()->messageModel(); }
    // The id of the newest shown message whose content is `content`; 0 when none.
    static qint64 idOf(ScreenHarness &h, const QString &content)
    {
        for (const Msg &m : messages(h)->rows()) {
            if (m.content == content)
                return m.id;
        }
        return 0;
    }
    static std::optional<Msg> byId(ScreenHarness &h, qint64 id)
    {
        for (const Msg &m : messages(h)->rows()) {
            if (m.id == id)
                return m;
        }
        return std::nullopt;
    }
    // Starts the window as alice (unless started already) and selects the conversation.
    bool openChat(ScreenHarness &h, const QString &title, int width = ScreenHarness::wideWidth)
    {
        if (!h.state() && !h.start({.width = width, .user = u"alice"_s, .service = &m_service}))
            return false;
        if (!QTest::qWaitFor([&] { return convIdOf(h, title) != 0; }, 10000))
            return false;
        h.state()->select(convIdOf(h, title));
        return shown(h, convIdOf(h, title));
    }
    // The pane of the conversation is up with its messages.
    static bool shown(ScreenHarness &h, int convId)
    {
        return QTest::qWaitFor([&] {
            QQuickItem *list = h.find(u"chat.list"_s, true);
            QQuickItem *pane = h.find(u"chat"_s, true);
            return list && pane && list->property("count").toInt() > 0
                && h.state()->navigation()->selectedIdOrZero() == convId
                && pane->property("controller").value<QObject *>()->property("convId").toInt() == convId;
        }, 10000);
    }
    // Scrolls the list so that the message's row stands in the middle, clear of the header.
    static void reveal(ScreenHarness &h, qint64 id)
    {
        const QList<Msg> &rows = messages(h)->rows();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i].id == id) {
                QQuickItem *list = h.find(u"chat.list"_s);
                QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, int(i)),
                                          Q_ARG(int, 1 /* ListView.Center */));
                // As when a person's scroll ends: away from the newest end, the list no longer holds it.
                list->setProperty("atNewest", list->property("atYEnd"));
                QTest::qWait(50);
                return;
            }
        }
    }
    // Hovers the row and clicks one of its actions.
    static bool rowAction(ScreenHarness &h, qint64 id, const QString &action)
    {
        const QString row = u"chat.message.%1"_s.arg(id);
        // The list may settle at its newest end again after being moved, taking the row from under the pointer:
        // bring it back and hover it again until its actions show.
        if (!QTest::qWaitFor([&] {
                reveal(h, id);
                if (!h.hover(u"chat.title"_s) || !h.hover(row + u".bubble"_s))
                    return false;
                return QTest::qWaitFor([&] {
                    QQuickItem *a = h.find(row + u".actions"_s);
                    return a && a->opacity() > 0.99;
                }, 1000);
            })) {
            QQuickItem *a = h.find(row + u".actions"_s);
            qWarning() << "actions of" << row << (a ? a->opacity() : -1) << (a ? a->isVisible() : false)
                       << h.findAll(row).size();
            return false;
        }
        return h.click(row + u"."_s + action);
    }
    static QStringList menuLabels(ScreenHarness &h)
    {
        QStringList labels;
        for (int i = 0; i < 40; ++i) {
            QQuickItem *e = h.find(u"glassMenu.entry%1"_s.arg(i), true);
            if (!e)
                break;
            labels << e->property("entry").toMap().value(u"label"_s).toString();
        }
        return labels;
    }

    qint64 sendToAlice(const QString &who, QJsonObject body)
    {
        body.insert(u"from"_s, who);
        body.insert(u"to"_s, u"alice"_s);
        return m_service.control(u"send"_s, body).value(u"message"_s).toObject().value(u"id"_s).toInteger();
    }
};
