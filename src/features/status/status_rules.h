#pragma once

#include "core/models/status_group.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The statuses' small decisions: card colours, relative times, names and subtitles, what a status shows and
// which id it reports. Statuses are the maps of StatusGroupModel's `statuses` role; groups are StatusGroups.
class StatusRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static constexpr int maxTextLength = 400;
    static constexpr QRgb fallbackColor = 0xFFDC2626u;

    using QObject::QObject;

    // #RRGGBB, RRGGBB or #AARRGGBB; anything that is not hex digits alone gives the fallback red. Six digits
    // are opaque; fewer are read as the number they are (so #FFF is a transparent colour).
    Q_INVOKABLE static QColor hex(const QVariant &value);
    // "Just now", "5 min ago", "3 h ago", "Yesterday"; "" for a time that is not a valid date-time.
    Q_INVOKABLE static QString ago(const QVariant &time);
    static QString agoAt(const QDateTime &time, const QDateTime &now);

    // The composer's colour swatches, the first being the default.
    Q_INVOKABLE static QStringList swatches();
    // Previewed as a video (the upload decides the type by its own list).
    Q_INVOKABLE static bool isVideo(const QString &fileName);

    // The own row's subtitle for its number of statuses.
    Q_INVOKABLE static QString ownSubtitle(int count);
    // The poster's name: display name, else user name, else `fallback`.
    static QString posterName(const StatusGroup &group, const QString &fallback);

    // A photo status with an address; anything else shows its text on its colour.
    Q_INVOKABLE static bool showsPhoto(const QVariant &status);
    // The colour a status is shown on: black behind a photo, else its own.
    Q_INVOKABLE static QColor cardColor(const QVariant &status);

    // A status as a map, also when it comes as a script object.
    static QVariantMap mapOf(const QVariant &value);

    // The id sent when a status is viewed: its number, 0 when it is none.
    static qint64 reportId(const QVariant &status);
};
