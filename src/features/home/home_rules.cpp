#include "home_rules.h"

#include <QHash>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

bool HomeRules::isWide(qreal width)
{
    return width >= wideFrom;
}

QString HomeRules::badgeText(int count, bool capped)
{
    if (count <= 0)
        return {};
    if (capped && count >= 100)
        return u"99+"_s;
    return QString::number(count);
}

QString HomeRules::panelFor(const QString &tab)
{
    if (tab == u"status" || tab == u"contacts" || tab == u"calls" || tab == u"settings")
        return tab;
    return u"chats"_s;
}

QString HomeRules::paneContent(const QString &tab, bool hasSelected, bool wide)
{
    if (hasSelected && tab == u"chats")
        return u"chat"_s;
    return wide ? u"welcome"_s : u"panel"_s;
}

bool HomeRules::infoShown(bool wide, bool infoOpen, bool hasSelected, const QString &tab)
{
    return wide && infoOpen && hasSelected && tab == u"chats";
}

QString HomeRules::welcomeTitle(const QString &tab)
{
    if (tab == u"status")
        return u"Status"_s;
    if (tab == u"contacts")
        return u"Contacts"_s;
    if (tab == u"calls")
        return u"Calls"_s;
    if (tab == u"settings")
        return u"Settings"_s;
    return u"Welcome to Kestrivel"_s;
}

QString HomeRules::welcomeText(const QString &tab)
{
    if (tab == u"status")
        return u"See updates from your contacts, or share your own."_s;
    if (tab == u"contacts")
        return u"Pick a contact to open the chat."_s;
    if (tab == u"calls")
        return u"Your recent calls. Tap one to open the chat."_s;
    if (tab == u"settings")
        return u"Your account and network options."_s;
    return u"Select a conversation to start chatting, or tap + to find someone new."_s;
}

QString HomeRules::illustrationFor(const QString &tab)
{
    return tab == u"chats" ? u"chat"_s : tab;
}

QString HomeRules::listState(bool hasError, bool loading, int allCount, int visibleCount)
{
    if (allCount <= 0 && hasError)
        return u"error"_s;
    if (allCount <= 0 && loading)
        return u"loading"_s;
    return visibleCount > 0 ? u"rows"_s : u"empty"_s;
}

QString HomeRules::emptyText(const QString &query, const QString &filter, bool whatsApp)
{
    if (!query.trimmed().isEmpty())
        return u"No results"_s;
    if (filter == u"lan")
        return u"No devices on your network right now.\nOpen Kestrivel on a phone on the same Wi-Fi."_s;
    if (whatsApp)
        return u"No WhatsApp chats yet. Link WhatsApp from the phone app and they show up here."_s;
    return u"No chats yet"_s;
}

QString HomeRules::rowText(const QString &callText, bool lastFromMe, const QString &preview)
{
    if (!callText.isEmpty())
        return callText;
    return lastFromMe ? u"You: "_s + preview : preview;
}

QString HomeRules::mediaGlyph(const QString &type)
{
    if (type == u"image")
        return u"camera"_s;
    if (type == u"audio" || type == u"voice")
        return u"mic"_s;
    if (type == u"video")
        return u"video"_s;
    if (type == u"file")
        return u"clip"_s;
    return {};
}

QVariantList HomeRules::rowMenu(bool pinned, bool muted)
{
    const auto entry = [](const QString &value, const QString &label, const QString &glyph, bool destructive) {
        return QVariantMap{{u"value"_s, value}, {u"label"_s, label}, {u"icon"_s, glyphIcon(glyph)},
                           {u"destructive"_s, destructive}};
    };
    return {entry(u"pin"_s, pinned ? u"Unpin"_s : u"Pin to top"_s, u"pin"_s, false),
            entry(u"mute"_s, muted ? u"Unmute"_s : u"Mute"_s, muted ? u"bell"_s : u"bellOff"_s, false),
            entry(u"delete"_s, u"Delete chat"_s, u"bin"_s, true)};
}

int HomeRules::entryDuration(int index)
{
    return 240 + 35 * std::min(std::max(index, 0), 10);
}

QString HomeRules::firstWord(const QString &name)
{
    const qsizetype space = name.indexOf(u' ');
    return space < 0 ? name : name.left(space);
}

QString HomeRules::glyphPath(const QString &name)
{
    static const QHash<QString, QString> paths = {
        {u"chats"_s, u"M3 5a3 3 0 0 1 3-3h9a3 3 0 0 1 3 3v6a3 3 0 0 1-3 3H9l-4 3v-3.2A3 3 0 0 1 3 11z"
                     u"M20 8a2 2 0 0 1 1 1.7V16a2 2 0 0 1-1 1.7V21l-3.5-3H11a2 2 0 0 1-1.6-.8"_s},
        {u"contacts"_s, u"M9 11a4 4 0 1 0 0-8a4 4 0 0 0 0 8zM2 21a7 7 0 0 1 14 0z"
                        u"M16 3.5a4 4 0 0 1 0 7M18 14a6.5 6.5 0 0 1 4 7h-3"_s},
        {u"calls"_s, u"M6.6 2.5l3 .5l1.4 4.2l-2.2 1.6a12 12 0 0 0 6.4 6.4l1.6-2.2l4.2 1.4l.5 3"
                     u"a2.5 2.5 0 0 1-2.6 2.6A17 17 0 0 1 4 4.1A2.5 2.5 0 0 1 6.6 2.5z"_s},
        {u"settings"_s, u"M12 8.5a3.5 3.5 0 1 0 0 7a3.5 3.5 0 0 0 0-7z"
                        u"M10.3 2h3.4l.5 2.6l1.8 1l2.5-.9l1.7 2.9l-2 1.8v2.1l2 1.8l-1.7 2.9l-2.5-.9l-1.8 1"
                        u"l-.5 2.6h-3.4l-.5-2.6l-1.8-1l-2.5.9l-1.7-2.9l2-1.8V9.4l-2-1.8l1.7-2.9l2.5.9l1.8-1z"_s},
        {u"search"_s, u"M10.5 4a6.5 6.5 0 1 0 0 13a6.5 6.5 0 0 0 0-13zM15.5 15.5L20 20"_s},
        {u"qr"_s, u"M4 4h6v6H4zM14 4h6v6h-6zM4 14h6v6H4zM14 14h2v2h-2zM18 18h2v2h-2zM14 18h2v2h-2zM18 14h2v2h-2z"_s},
        {u"more"_s, u"M5 11h2v2H5zM11 11h2v2h-2zM17 11h2v2h-2z"_s},
        {u"antenna"_s, u"M12 11a1.5 1.5 0 1 0 0 3a1.5 1.5 0 0 0 0-3zM12 14v7M8 8.5a5.5 5.5 0 0 0 0 7"
                       u"M16 8.5a5.5 5.5 0 0 1 0 7M5 5.5a9.5 9.5 0 0 0 0 13M19 5.5a9.5 9.5 0 0 1 0 13"_s},
        {u"pin"_s, u"M9 3h6l-1 6l3 3v2H7v-2l3-3zM12 14v7"_s},
        {u"bell"_s, u"M6 16V11a6 6 0 0 1 12 0v5l2 2H4zM10 20a2 2 0 0 0 4 0"_s},
        {u"bellOff"_s, u"M6 16V11a6 6 0 0 1 12 0v5l2 2H4zM10 20a2 2 0 0 0 4 0M3 3l18 18"_s},
        {u"bin"_s, u"M4 6h16M9 6V3h6v3M6 6l1 15h10l1-15M10 10v7M14 10v7"_s},
        {u"camera"_s, u"M3 8h4l2-3h6l2 3h4v11H3zM12 10a3.5 3.5 0 1 0 0 7a3.5 3.5 0 0 0 0-7z"_s},
        {u"mic"_s, u"M9 4a3 3 0 0 1 6 0v7a3 3 0 0 1-6 0zM5 11a7 7 0 0 0 14 0M12 18v3"_s},
        {u"video"_s, u"M3 7h12v10H3zM15 11l6-4v10l-6-4"_s},
        {u"clip"_s, u"M16 7l-7.5 7.5a2 2 0 0 0 2.8 2.8L19 9.6a4 4 0 0 0-5.7-5.7L5.6 11.6a6 6 0 0 0 8.5 8.5L20 14"_s},
        {u"handset"_s, u"M6.6 2.5l3 .5l1.4 4.2l-2.2 1.6a12 12 0 0 0 6.4 6.4l1.6-2.2l4.2 1.4l.5 3"
                       u"a2.5 2.5 0 0 1-2.6 2.6A17 17 0 0 1 4 4.1A2.5 2.5 0 0 1 6.6 2.5z"_s},
        {u"missed"_s, u"M3 8l6 6l4-4l6 6M15 16h4v-4"_s},
        {u"outgoing"_s, u"M5 19L19 5M10 5h9v9"_s},
        {u"incoming"_s, u"M19 5L5 19M5 10v9h9"_s},
        {u"seal"_s, u"M12 2l2.4 1.8l3-.2l.9 2.9l2.5 1.7l-1 2.8l1 2.8l-2.5 1.7l-.9 2.9l-3-.2L12 22l-2.4-1.8l-3 .2"
                    u"l-.9-2.9l-2.5-1.7l1-2.8l-1-2.8l2.5-1.7l.9-2.9l3 .2zM8 12l3 3l5-6"_s},
        {u"link"_s, u"M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1"_s},
        {u"chevron"_s, u"M9 5l7 7l-7 7"_s},
        {u"down"_s, u"M6 9l6 6l6-6"_s},
        {u"plus"_s, u"M12 5v14M5 12h14"_s},
        {u"pen"_s, u"M4 20h16M4 4h10v3M15.5 4.5l4 4L11 17H7v-4z"_s},
        {u"refresh"_s, u"M20 12a8 8 0 1 1-2.3-5.7M20 4v5h-5"_s},
    };
    return paths.value(name);
}

QUrl HomeRules::glyphIcon(const QString &name)
{
    const QString path = glyphPath(name);
    if (path.isEmpty())
        return {};
    // Drawn as Glyph.qml draws the outline: a 1.8 stroke with round ends, no fill.
    const QString svg = u"<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24' viewBox='0 0 24 24'>"
                        u"<path d='%1' fill='none' stroke='#000' stroke-width='1.8' stroke-linecap='round' "
                        u"stroke-linejoin='round'/></svg>"_s.arg(path);
    return QUrl(u"data:image/svg+xml;base64,"_s + QString::fromLatin1(svg.toUtf8().toBase64()));
}
