#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class PhotoCache;

// Behind an avatar's photo: shows what the cache already holds in the first frame, fetches what it does
// not, and after a failed fetch tries again later for as long as the view exists.
class CachedPhotoController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    // The image address for an Image item; empty while the bytes are not there.
    Q_PROPERTY(QUrl source READ source NOTIFY sourceChanged)
public:
    explicit CachedPhotoController(QObject *parent = nullptr);

    QString url() const { return m_url; }
    void setUrl(const QString &url);
    QUrl source() const { return m_source; }

    void classBegin() override;
    void componentComplete() override;

Q_SIGNALS:
    void urlChanged();
    void sourceChanged();

private:
    void show();
    void fetch();
    void setSource(const QUrl &source);

    PhotoCache *m_cache;
    QString m_url;
    QUrl m_source;
    QTimer m_retry;
    bool m_complete = false;
};
