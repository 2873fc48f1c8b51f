#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class PreviewFetch;

// One preview card: what the shared fetch of its address gave, read for the card. `shown` is false when there
// is nothing to show (no preview, or neither title nor picture), and the card then takes no space.
class LinkPreviewController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(QString image READ image NOTIFY changed)
    Q_PROPERTY(QString site READ site NOTIFY changed)
public:
    using QObject::QObject;

    QString url() const { return m_url; }
    void setUrl(const QString &url);
    bool loading() const;
    bool shown() const;
    QString title() const;
    QString description() const;
    QString image() const;
    // The reply's site, else the host of the card's address; in capitals.
    QString site() const;

    // The card was tapped: the address goes to the platform's handler.
    Q_INVOKABLE void open() const;

Q_SIGNALS:
    void changed();

private:
    QString field(const QString &key) const;

    QString m_url;
    QPointer<PreviewFetch> m_fetch;
};
