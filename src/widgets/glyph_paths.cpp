/*
 * Looks up the SVG path of a line glyph by name, either in a shared table or through a named set
 * that replaces or adds a few outlines. A set holds its own outlines and names one base table,
 * shared or chat, that answers for the rest. The tables are function-level statics, built on the
 * first call that needs them and constant afterwards, so a lookup is a few hash searches. Filling
 * the sets reads the shared table, so the shared table must not depend on the sets. A name or set
 * that is not found gives an empty string, not an error.
 */
#include "glyph_paths.h"

#include <QHash>

using namespace Qt::Literals::StringLiterals;

// Fills the table on the first call and only searches it afterwards; if threads race for that
// first call, C++ lets one run the initialiser while the others wait. Names are matched with their
// case, as in "personPlus".
QString GlyphPaths::path(const QString &name)
{
    // The lambda keeps outlines used under several names in locals, so that "seal" stays the sum
    // of "sealBody" and "check". It must not call the overload that takes a set: sets() calls back
    // here while filling its own table, and re-entering a static whose initialiser is still
    // running is undefined.
    static const QHash<QString, QString> paths = [] {
        // An SVG arc that ends where it starts draws nothing, so the head is two half circles of
        // radius 4, from (9,11) up to (9,3) and back. The shoulders are a half disc from (2,21) to
        // (16,21). Whatever is appended must open with an absolute M, as both uses do, or it would
        // carry on from (2,21), where z leaves the pen.
        const QString person = u"M9 11a4 4 0 1 0 0-8a4 4 0 0 0 0 8zM2 21a7 7 0 0 1 14 0z"_s;
        // Stands under three names, "calls", "handset" and "phone", so a change here shows in all
        // three; the phones of the chat table and of the "info" set are separate outlines.
        const QString handset = u"M6.6 2.5l3 .5l1.4 4.2l-2.2 1.6a12 12 0 0 0 6.4 6.4l1.6-2.2l4.2 1.4l.5 3"
                                u"a2.5 2.5 0 0 1-2.6 2.6A17 17 0 0 1 4 4.1A2.5 2.5 0 0 1 6.6 2.5z"_s;
        // The absolute L12 22 pins the bottom point halfway round. The steps after it are those of
        // the first half with their signs flipped, which makes the second half the first one
        // turned by 180 degrees about (12,12); change a step in one half and its partner has to
        // follow.
        const QString sealBody = u"M12 2l2.4 1.8l3-.2l.9 2.9l2.5 1.7l-1 2.8l1 2.8l-2.5 1.7l-.9 2.9l-3-.2L12 22"
                                 u"l-2.4-1.8l-3 .2l-.9-2.9l-2.5-1.7l1-2.8l-1-2.8l2.5-1.7l.9-2.9l3 .2z"_s;
        // Runs (8,12), (11,15), (16,9), which lies inside the seal's body, so "seal" can append it
        // without moving it.
        const QString check = u"M8 12l3 3l5-6"_s;
        // "bellOff" appends a slash from (3,3) to (21,21) to this, so both bells keep the same
        // shape.
        const QString bell = u"M6 16V11a6 6 0 0 1 12 0v5l2 2H4zM10 20a2 2 0 0 0 4 0"_s;
        // A name listed twice would not be reported: the hash keeps the later entry.
        return QHash<QString, QString>{
            {u"chats"_s, u"M3 5a3 3 0 0 1 3-3h9a3 3 0 0 1 3 3v6a3 3 0 0 1-3 3H9l-4 3v-3.2A3 3 0 0 1 3 11z"
                         u"M20 8a2 2 0 0 1 1 1.7V16a2 2 0 0 1-1 1.7V21l-3.5-3H11a2 2 0 0 1-1.6-.8"_s},
            {u"contacts"_s, person + u"M16 3.5a4 4 0 0 1 0 7M18 14a6.5 6.5 0 0 1 4 7h-3"_s},
            {u"personPlus"_s, person + u"M19 8v6M16 11h6"_s},
            {u"calls"_s, handset},
            {u"handset"_s, handset},
            {u"phone"_s, handset},
            {u"settings"_s, u"M12 8.5a3.5 3.5 0 1 0 0 7a3.5 3.5 0 0 0 0-7z"
                            u"M10.3 2h3.4l.5 2.6l1.8 1l2.5-.9l1.7 2.9l-2 1.8v2.1l2 1.8l-1.7 2.9l-2.5-.9l-1.8 1"
                            u"l-.5 2.6h-3.4l-.5-2.6l-1.8-1l-2.5.9l-1.7-2.9l2-1.8V9.4l-2-1.8l1.7-2.9l2.5.9l1.8-1z"_s},
            {u"search"_s, u"M10.5 4a6.5 6.5 0 1 0 0 13a6.5 6.5 0 0 0 0-13zM15.5 15.5L20 20"_s},
            {u"qr"_s, u"M4 4h6v6H4zM14 4h6v6h-6zM4 14h6v6H4z"
                      u"M14 14h2v2h-2zM18 18h2v2h-2zM14 18h2v2h-2zM18 14h2v2h-2z"_s},
            {u"scanQr"_s, u"M3 8V3h5M16 3h5v5M21 16v5h-5M8 21H3v-5M7 7h4v4H7zM13 7h4v4h-4zM7 13h4v4H7zM13 13h2v2h-2z"
                          u"M15 15h2v2h-2z"_s},
            {u"more"_s, u"M5 11h2v2H5zM11 11h2v2h-2zM17 11h2v2h-2z"_s},
            {u"antenna"_s, u"M12 11a1.5 1.5 0 1 0 0 3a1.5 1.5 0 0 0 0-3zM12 14v7M8 8.5a5.5 5.5 0 0 0 0 7"
                           u"M16 8.5a5.5 5.5 0 0 1 0 7M5 5.5a9.5 9.5 0 0 0 0 13M19 5.5a9.5 9.5 0 0 1 0 13"_s},
            {u"pin"_s, u"M9 3h6l-1 6l3 3v2H7v-2l3-3zM12 14v7"_s},
            {u"bell"_s, bell},
            {u"bellOff"_s, bell + u"M3 3l18 18"_s},
            {u"bin"_s, u"M4 6h16M9 6V3h6v3M6 6l1 15h10l1-15M10 10v7M14 10v7"_s},
            {u"camera"_s, u"M3 8h4l2-3h6l2 3h4v11H3zM12 10a3.5 3.5 0 1 0 0 7a3.5 3.5 0 0 0 0-7z"_s},
            {u"mic"_s, u"M9 4a3 3 0 0 1 6 0v7a3 3 0 0 1-6 0zM5 11a7 7 0 0 0 14 0M12 18v3"_s},
            {u"video"_s, u"M3 7h12v10H3zM15 11l6-4v10l-6-4"_s},
            {u"videoWide"_s, u"M2.5 6h13v12h-13zM15.5 10.5L21 7v10l-5.5-3.5"_s},
            {u"clip"_s, u"M16 7l-7.5 7.5a2 2 0 0 0 2.8 2.8L19 9.6a4 4 0 0 0-5.7-5.7"
                        u"L5.6 11.6a6 6 0 0 0 8.5 8.5L20 14"_s},
            {u"missed"_s, u"M3 8l6 6l4-4l6 6M15 16h4v-4"_s},
            {u"outgoing"_s, u"M5 19L19 5M10 5h9v9"_s},
            {u"incoming"_s, u"M19 5L5 19M5 10v9h9"_s},
            {u"sealBody"_s, sealBody},
            {u"check"_s, check},
            {u"seal"_s, sealBody + check},
            {u"info"_s, u"M12 3a9 9 0 1 0 0 18a9 9 0 0 0 0-18zM12 11v6M12 7.5v.5"_s},
            {u"link"_s, u"M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1"
                        u"M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1"_s},
            {u"close"_s, u"M6 6l12 12M18 6L6 18"_s},
            {u"chevron"_s, u"M9 5l7 7l-7 7"_s},
            {u"down"_s, u"M6 9l6 6l6-6"_s},
            {u"downSmall"_s, u"M7 10l5 5l5-5"_s},
            {u"plus"_s, u"M12 5v14M5 12h14"_s},
            {u"pen"_s, u"M4 20h16M4 4h10v3M15.5 4.5l4 4L11 17H7v-4z"_s},
            {u"refresh"_s, u"M20 12a8 8 0 1 1-2.3-5.7M20 4v5h-5"_s},
            {u"sparkles"_s, u"M10 3l1.8 5.2L17 10l-5.2 1.8L10 17l-1.8-5.2L3 10l5.2-1.8zM18 14l.9 2.1L21 17l-2.1.9"
                            u"L18 20l-.9-2.1L15 17l2.1-.9z"_s},
            {u"photo"_s, u"M3 5h18v14H3zM3 16l5-5l4 4l3-3l6 6M15.5 8a1.5 1.5 0 1 0 0 3a1.5 1.5 0 0 0 0-3z"_s},
            {u"photos"_s, u"M3 5h15v13H3zM7 21h14V8M3 15l4-4 3 3 3-3 5 5M8 8a1.5 1.5 0 1 0 0 3a1.5 1.5 0 0 0 0-3z"_s},
            {u"text"_s, u"M5 7V4h14v3M12 4v16M9 20h6"_s},
            {u"broken"_s, u"M4 5h16v14H4zM4 15l4-4 3 3M14 10l2-2 4 4M3 3l18 18"_s},
        };
    }();
    return paths.value(name);
}

namespace {

// An aggregate filled by position in sets(): the outlines come first, then the base. Swapping the
// fields or adding one in front breaks those initialisers.
struct Set
{
    // Searched before the base, so an entry here hides the base's outline of the same name; it may
    // also add a name the base lacks, as "arrowUp" does for "composer".
    QHash<QString, QString> own;
    // Where a name the set does not draw itself is looked up: "shared" (GlyphPaths::path) or "chat".
    QString base;
};

// The chat pane's outlines, which the composer, the information panel, the media and the call screens share.
const QHash<QString, QString> &chatPaths()
{
    // Full circles here are a single arc that stops just short of its start, such as (12,3) round
    // to (11.99,3), with Z closing the gap; with equal end points the arc would vanish. Several
    // names, "phone" and "search" among them, also stand in the shared table with other outlines,
    // so an edit to one table does not reach the other.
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
    return paths;
}

// Returns the one table by reference, so iterators taken from separate calls belong to the same
// hash and may be compared.
const QHash<QString, Set> &sets()
{
    // "status" and "people" copy their outline out of the shared table when this is built. If
    // "videoWide" were renamed there, the copy would be empty and would still hide the shared
    // "video". "chat" has no outlines of its own but needs its entry to count as a known set. The
    // "menu" and "country" outlines are 20-unit coordinates times 1.2 to fit the 24 grid: 4 became
    // 4.8 and 6 became 7.2. Where a literal is split before a number, as in "phoneDown", the
    // trailing space matters: without it 15.9 and 20.9 would run together.
    static const QHash<QString, Set> all{
        {u"status"_s, {{{u"video"_s, GlyphPaths::path(u"videoWide"_s)}}, u"shared"_s}},
        {u"people"_s, {{{u"down"_s, GlyphPaths::path(u"downSmall"_s)}}, u"shared"_s}},
        {u"chat"_s, {{}, u"chat"_s}},
        {u"composer"_s,
         {{{u"clip"_s, u"M20 11.5 L12.2 19.3 C10 21.5 6.5 21.5 4.4 19.3 C2.2 17.2 2.2 13.7 4.4 11.5 L12 3.9 "
                       u"C13.5 2.4 15.9 2.4 17.4 3.9 C18.9 5.4 18.9 7.8 17.4 9.3 L10 16.7 C9.2 17.5 8 17.5 7.2 16.7 "
                       u"C6.4 15.9 6.4 14.7 7.2 13.9 L14 7.1"_s},
           {u"arrowUp"_s, u"M12 19 L12 5 M6 11 L12 5 L18 11"_s},
           {u"bin"_s, u"M4 7 L20 7 M9 7 L9 4 L15 4 L15 7 M6 7 L7 20 L17 20 L18 7 M10 11 L10 16 M14 11 L14 16"_s},
           {u"sparkle"_s, u"M12 3 C12.6 8.4 15.6 11.4 21 12 C15.6 12.6 12.6 15.6 12 21 C11.4 15.6 8.4 12.6 3 12 "
                          u"C8.4 11.4 11.4 8.4 12 3 Z"_s}},
          u"chat"_s}},
        {u"calls"_s,
         // The receiver lying on its side, as when a call is put down.
         {{{u"phoneDown"_s, u"M2.5 13.2 C2.5 11 6.8 8.6 12 8.6 C17.2 8.6 21.5 11 21.5 13.2 L21.5 15.2 C21.5 15.9 "
                            u"20.9 16.4 20.2 16.3 L16.6 15.6 C16 15.5 15.6 15 15.6 14.4 L15.6 12.6 C13.3 11.9 10.7 "
                            u"11.9 8.4 12.6 L8.4 14.4 C8.4 15 8 15.5 7.4 15.6 L3.8 16.3 C3.1 16.4 2.5 15.9 2.5 15.2 Z"_s},
           {u"micOff"_s, u"M9 5 C9 2.5 15 2.5 15 5 L15 11 C15 13.5 9 13.5 9 11 Z M5.5 11 C5.5 19 18.5 19 18.5 11 "
                         u"M12 17 L12 21 M4 3 L20 21"_s}},
          u"chat"_s}},
        {u"media"_s,
         {{{u"play"_s, u"M8 5 L19 12 L8 19 Z"_s},
           {u"pause"_s, u"M7 5 L10 5 L10 19 L7 19 Z M14 5 L17 5 L17 19 L14 19 Z"_s},
           {u"zoomIn"_s, u"M10.5 4 A6.5 6.5 0 1 1 10.49 4 Z M15.3 15.3 L20 20 M7.5 10.5 L13.5 10.5 M10.5 7.5 "
                         u"L10.5 13.5"_s},
           {u"zoomOut"_s, u"M10.5 4 A6.5 6.5 0 1 1 10.49 4 Z M15.3 15.3 L20 20 M7.5 10.5 L13.5 10.5"_s},
           {u"save"_s, u"M12 4 L12 15 M7 10.5 L12 15.5 L17 10.5 M5 20 L19 20"_s},
           {u"hourglass"_s, u"M7 3 L17 3 M7 21 L17 21 M8 3 C8 9 16 9 16 12 C16 15 8 15 8 21 M16 3 C16 9 8 9 8 12 "
                            u"C8 15 16 15 16 21"_s}},
          u"chat"_s}},
        // The pop-up menu's check mark and the country search's lens, as they were drawn by hand (on a 20 px box).
        {u"menu"_s, {{{u"check"_s, u"M4.8 12.72 L9.84 17.52 L19.44 7.2"_s}}, u"shared"_s}},
        {u"country"_s,
         {{{u"search"_s, u"M17.4 10.2 A7.2 7.2 0 1 1 17.4 10.19 Z M15.6 15.6 L21.6 21.6"_s}}, u"shared"_s}},
        {u"info"_s,
         {{{u"phone"_s, u"M6.6 3.5 L9.2 3.5 L10.6 7.6 L8.6 9.2 C9.6 11.6 12.4 14.4 14.8 15.4 L16.4 13.4 L20.5 14.8 "
                        u"L20.5 17.4 C20.5 19 19 20.5 17.4 20.5 C10 20 4 14 3.5 6.6 C3.5 5 5 3.5 6.6 3.5 Z"_s},
           {u"share"_s, u"M12 15 L12 3 M7.5 7.5 L12 3 L16.5 7.5 M5 12 L5 20 L19 20 L19 12"_s}},
          u"chat"_s}},
    };
    return all;
}

} // namespace

// Tries the set's own outlines, then its base. With "status", "video" gives the copy of
// "videoWide" and "bell" the shared bell; with "composer", "bin" is its own and "search" comes
// from the chat table.
QString GlyphPaths::path(const QString &set, const QString &name)
{
    // The empty name is no key in sets(), so without this the shared glyphs would come back empty.
    if (set.isEmpty())
        return path(name);
    const auto it = sets().constFind(set);
    // An unknown set does not fall back to the shared table: even "bell", which is there, gives an
    // empty string.
    if (it == sets().constEnd())
        return {};
    // Presence decides, not content: an own entry is returned even if its outline is empty.
    if (const auto own = it->own.constFind(name); own != it->own.constEnd())
        return *own;
    // The base is one step, not a chain. A name the chat table lacks is not sought in the shared
    // one, so "composer" with "bell" gives an empty string, and sets do not see each other's
    // additions. A base other than exactly "chat" means the shared table.
    return it->base == u"chat" ? chatPaths().value(name) : path(name);
}
