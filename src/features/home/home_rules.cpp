/*
 * Turns the home screen's plain values into layout names, texts and numbers, and keeps no state.
 * The words for a tab come from one place, tabWords(), which panelFor(), the two welcome functions
 * and illustrationFor() draw on, so a new tab gets its name and texts there.
 */
#include "home_rules.h"

#include "glyph_paths.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// A tab's name (its panel's, picture's and tile's) and its welcome texts.
struct TabWords
{
    QString name;
    QString title;
    QString text;
};

// With no default branch, a compiler can warn when a new tab has no case. Chats leaves the switch
// and takes the final return.
TabWords tabWords(Navigation::Tab tab)
{
    switch (tab) {
    case Navigation::Tab::Status:
        return {u"status"_s, u"Status"_s, u"See updates from your contacts, or share your own."_s};
    case Navigation::Tab::Contacts:
        return {u"contacts"_s, u"Contacts"_s, u"Pick a contact to open the chat."_s};
    case Navigation::Tab::Calls:
        return {u"calls"_s, u"Calls"_s, u"Your recent calls. Tap one to open the chat."_s};
    case Navigation::Tab::Settings:
        return {u"settings"_s, u"Settings"_s, u"Your account and network options."_s};
    case Navigation::Tab::Chats:
        break;
    }
    return {u"chats"_s, u"Welcome to Kestrivel"_s,
            u"Select a conversation to start chatting, or tap + to find someone new."_s};
}

} // namespace

bool HomeRules::isWide(qreal width)
{
    return width >= wideFrom;
}

QString HomeRules::badgeText(int count, bool capped)
{
    if (count <= 0)
        return {};
    // Capped, 99 stays "99" and 100 becomes "99+"; uncapped, 100 is written out.
    if (capped && count >= 100)
        return u"99+"_s;
    return QString::number(count);
}

QString HomeRules::panelFor(Navigation::Tab tab)
{
    return tabWords(tab).name;
}

QString HomeRules::paneContent(Navigation::Tab tab, bool hasSelected, bool wide)
{
    if (hasSelected && tab == Navigation::Tab::Chats)
        return u"chat"_s;
    return wide ? u"welcome"_s : u"panel"_s;
}

bool HomeRules::infoShown(bool wide, bool infoOpen, bool hasSelected, Navigation::Tab tab)
{
    return wide && infoOpen && hasSelected && tab == Navigation::Tab::Chats;
}

QString HomeRules::welcomeTitle(Navigation::Tab tab)
{
    return tabWords(tab).title;
}

QString HomeRules::welcomeText(Navigation::Tab tab)
{
    return tabWords(tab).text;
}

QString HomeRules::illustrationFor(Navigation::Tab tab)
{
    // The chats picture departs from the panel's name: "chat", not "chats".
    return tab == Navigation::Tab::Chats ? u"chat"_s : panelFor(tab);
}

qreal HomeRules::stripScroll(qreal contentX, qreal delta, qreal contentWidth, qreal width)
{
    // A strip 500 long seen through 300 has the limit 200: from 150, a delta of -120 gives 270,
    // held at 200. The inner max keeps the limit at 0 when the content is narrower than the view,
    // since std::clamp needs its bounds in order.
    return std::clamp(contentX - delta, 0.0, std::max(0.0, contentWidth - width));
}

QString HomeRules::listState(bool hasError, bool loading, int allCount, int visibleCount)
{
    // Rows already loaded outrank an error or a reload. With 5 in all and 0 visible the answer is
    // "empty", even while loading.
    if (allCount <= 0 && hasError)
        return u"error"_s;
    if (allCount <= 0 && loading)
        return u"loading"_s;
    return visibleCount > 0 ? u"rows"_s : u"empty"_s;
}

QString HomeRules::emptyText(const QString &query, Navigation::Filter filter, bool whatsApp)
{
    // A search outranks the filter, and one made of blanks counts as none.
    if (!query.trimmed().isEmpty())
        return u"No results"_s;
    if (filter == Navigation::Filter::Lan)
        return u"No devices on your network right now.\nOpen Kestrivel on a phone on the same Wi-Fi."_s;
    if (whatsApp)
        return u"No WhatsApp chats yet. Link WhatsApp from the phone app and they show up here."_s;
    return u"No chats yet"_s;
}

QVariantList HomeRules::rowMenu(bool pinned, bool muted)
{
    const auto entry = [](const QString &value, const QString &label, const QString &glyph, bool destructive) {
        return QVariantMap{{u"value"_s, value}, {u"label"_s, label}, {u"icon"_s, glyphIcon(glyph)},
                           {u"destructive"_s, destructive}};
    };
    // The label names the action to take, while the value is the same in both states: "pin" alone
    // does not tell pinning from unpinning.
    return {entry(u"pin"_s, pinned ? u"Unpin"_s : u"Pin to top"_s, u"pin"_s, false),
            entry(u"mute"_s, muted ? u"Unmute"_s : u"Mute"_s, muted ? u"bell"_s : u"bellOff"_s, false),
            entry(u"delete"_s, u"Delete chat"_s, u"bin"_s, true)};
}

int HomeRules::entryDuration(int index)
{
    // Index 0 gives 240, 3 gives 345, and 10 or more gives 590; a negative index counts as 0.
    return 240 + 35 * std::min(std::max(index, 0), 10);
}

QString HomeRules::firstWord(const QString &name)
{
    const qsizetype space = name.indexOf(u' ');
    return space < 0 ? name : name.left(space);
}

QUrl HomeRules::glyphIcon(const QString &name)
{
    const QString path = GlyphPaths::path(name);
    if (path.isEmpty())
        return {};
    // Drawn as a Glyph draws the outline: a 1.8 stroke with round ends, no fill.
    const QString svg = u"<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24' viewBox='0 0 24 24'>"
                        u"<path d='%1' fill='none' stroke='#000' stroke-width='1.8' stroke-linecap='round' "
                        u"stroke-linejoin='round'/></svg>"_s.arg(path);
    // Base64 spares escaping the markup: a bare # in an address would begin its fragment and cut
    // the picture short.
    return QUrl(u"data:image/svg+xml;base64,"_s + QString::fromLatin1(svg.toUtf8().toBase64()));
}
