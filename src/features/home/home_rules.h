#pragma once

#include "core/state/navigation.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The home screen's decisions, from the values the state gives: which layout a width gets, what the pane and the
// list area show, and the texts that follow from them. QML binds to these and decides nothing itself.
class HomeRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static constexpr int wideFrom = 860;

    using QObject::QObject;

    Q_INVOKABLE static bool isWide(qreal width);
    // A count as a badge shows it: "" for none, "99+" from 100 when capped.
    Q_INVOKABLE static QString badgeText(int count, bool capped = true);
    // The tab's name, which is also the name of its left panel, picture and rail tile: "chats", "status",
    // "contacts", "calls" or "settings".
    Q_INVOKABLE static QString panelFor(Navigation::Tab tab);
    // What the pane shows: "chat" (a selected conversation on the chats tab), else "welcome" when wide, else
    // "panel" (the pane serves as the list).
    Q_INVOKABLE static QString paneContent(Navigation::Tab tab, bool hasSelected, bool wide);
    // The information panel: only wide, on the chats tab, with a selected conversation and the panel open.
    Q_INVOKABLE static bool infoShown(bool wide, bool infoOpen, bool hasSelected, Navigation::Tab tab);

    Q_INVOKABLE static QString welcomeTitle(Navigation::Tab tab);
    Q_INVOKABLE static QString welcomeText(Navigation::Tab tab);
    Q_INVOKABLE static QString illustrationFor(Navigation::Tab tab);

    // The list area: "error" or "loading" only while the channel's whole list is empty, else "rows" when the
    // visible list has rows, else "empty".
    // The horizontal strip's position after a wheel turn of `delta` (either wheel; positive: back), kept inside
    // the strip.
    Q_INVOKABLE static qreal stripScroll(qreal contentX, qreal delta, qreal contentWidth, qreal width);
    Q_INVOKABLE static QString listState(bool hasError, bool loading, int allCount, int visibleCount);
    Q_INVOKABLE static QString emptyText(const QString &query, Navigation::Filter filter, bool whatsApp);

    // The row menu's entries for a conversation ({value, label, icon, destructive}): pin or unpin, mute or
    // unmute (a bell when muted, a crossed-out bell otherwise), and the destructive delete.
    Q_INVOKABLE static QVariantList rowMenu(bool pinned, bool muted);
    // A row's entry animation, longer the further down it stands, up to the 11th row.
    Q_INVOKABLE static int entryDuration(int index);
    // The label of a story: the name up to its first space.
    Q_INVOKABLE static QString firstWord(const QString &name);
    // The same outline as a small picture (an SVG image address) for image sources such as the frosted menu's
    // icons, which tint it; empty for an unknown name.
    Q_INVOKABLE static QUrl glyphIcon(const QString &name);
};
