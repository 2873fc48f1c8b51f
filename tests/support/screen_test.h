#pragma once

// The base of the screen tests: one development service for the test case, reset before each case; the two
// window widths as a table; and what the tests read and do in the window: an item's text, a conversation's id,
// an open chat, a message row's hover actions, the open frosted menu and the point of a link in linked text.
//
//     class ChatScreensTest : public ScreenTest
//     {
//         Q_OBJECT
//     private Q_SLOTS:
//         void openAndRead_data() { widths(); }
//         void openAndRead()
//         {
//             QFETCH(int, width);
//             ScreenHarness h;
//             QVERIFY(openChat(h, u"Bob Brown"_s, width));
//             QCOMPARE(text(h, u"chat.title"_s), u"Bob Brown"_s);
//         }
//     };
//
// A test with more to set up defines its own initTestCase() or init() and calls these first.

#include "core/state/message_list_model.h"
#include "support/dev_service.h"
#include "support/screen_harness.h"

#include <QObject>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class QQuickItem;

class ScreenTest : public QObject
{
    Q_OBJECT

public:
    // The two window widths by name, for tables that have more columns than the width.
    static constexpr std::pair<const char *, int> twoWidths[] = {{"wide", ScreenHarness::wideWidth},
                                                                 {"narrow", ScreenHarness::narrowWidth}};
    // The table of the two widths: one column "width", rows "wide" and "narrow".
    static void widths();
    // The two widths crossed with the `values` of a text column `column`: rows "<value>, wide" and
    // "<value>, narrow".
    static void widths(const char *column, const QStringList &values);

protected:
    DevService m_service;

    // The `text` of the item named `name` (the first shown one with `visibleOnly`), "<missing NAME>" without one.
    static QString text(ScreenHarness &h, const QString &name, bool visibleOnly = false);
    // The id of the conversation titled `title` among the state's conversations; 0 when there is none.
    static int convId(ScreenHarness &h, const QString &title);
    // Starts the window as alice (unless started already) and selects the conversation: true once its pane is up
    // with its messages.
    bool openChat(ScreenHarness &h, const QString &title, int width = ScreenHarness::wideWidth, bool media = false);
    // The pane of the conversation is up with its messages (waits at most 10 s).
    static bool chatShown(ScreenHarness &h, int convId);

    static MessageListModel *messages(ScreenHarness &h) { return h.state()->store()->messageModel(); }
    // The id of the newest shown message whose content is `content`; 0 when none.
    static qint64 idOf(ScreenHarness &h, const QString &content);
    // Scrolls the list so that the message's row stands in the middle, clear of the header.
    static void reveal(ScreenHarness &h, qint64 id);
    // Hovers the message's row until its actions show, and clicks the one named `action` ("reply", "more" ...).
    static bool rowAction(ScreenHarness &h, qint64 id, const QString &action);
    // The tooltips on screen: their popups' items, and their texts.
    static QList<QQuickItem *> shownTipItems(ScreenHarness &h);
    static QStringList shownTips(ScreenHarness &h);
    // The item is shown as it will stay: it and every item above it at full opacity and size, in the same place
    // on two reads a frame apart (no entry, fade or slide under way).
    static bool drawnInFull(ScreenHarness &h, const QString &name);
    // The picture of `screen` at both widths, each once `prepare` has run and the item `settled` is drawn in full;
    // the window is back at the width it had.
    static bool bothWidths(ScreenHarness &h, const QString &screen, const QString &settled,
                           const std::function<void()> &prepare = {});
    // The labels of the open frosted menu, top down.
    static QStringList menuLabels(ScreenHarness &h);
    // A point of the text item (in its own coordinates) over the link to `target`: the middle one of a grid.
    static std::optional<QPointF> linkPoint(QQuickItem *text, const QString &target);

protected Q_SLOTS:
    void initTestCase();
    void init();
};
