#include "glyph_paths.h"

#include <QHash>

using namespace Qt::Literals::StringLiterals;

QString GlyphPaths::path(const QString &name)
{
    static const QHash<QString, QString> paths = [] {
        const QString person = u"M9 11a4 4 0 1 0 0-8a4 4 0 0 0 0 8zM2 21a7 7 0 0 1 14 0z"_s;
        const QString handset = u"M6.6 2.5l3 .5l1.4 4.2l-2.2 1.6a12 12 0 0 0 6.4 6.4l1.6-2.2l4.2 1.4l.5 3"
                                u"a2.5 2.5 0 0 1-2.6 2.6A17 17 0 0 1 4 4.1A2.5 2.5 0 0 1 6.6 2.5z"_s;
        const QString sealBody = u"M12 2l2.4 1.8l3-.2l.9 2.9l2.5 1.7l-1 2.8l1 2.8l-2.5 1.7l-.9 2.9l-3-.2L12 22"
                                 u"l-2.4-1.8l-3 .2l-.9-2.9l-2.5-1.7l1-2.8l-1-2.8l2.5-1.7l.9-2.9l3 .2z"_s;
        const QString check = u"M8 12l3 3l5-6"_s;
        const QString bell = u"M6 16V11a6 6 0 0 1 12 0v5l2 2H4zM10 20a2 2 0 0 0 4 0"_s;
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
