#pragma once

#include "viewer_rules.h"

#include <QObject>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class QNetworkAccessManager;

// The open photo viewer: its zoom, saving the photo and opening it in the browser. While one exists the
// process-wide flag `imageViewerOpen` is set, so the application's Escape handler leaves the key to it.
class ImageViewerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    // Where photos are saved; empty: the Downloads folder, else the documents folder.
    Q_PROPERTY(QString folder READ folder WRITE setFolder NOTIFY urlChanged)
    Q_PROPERTY(QSizeF viewSize READ viewSize WRITE setViewSize NOTIFY zoomChanged)
    Q_PROPERTY(double scale READ scale NOTIFY zoomChanged)
    Q_PROPERTY(double shiftX READ shiftX NOTIFY zoomChanged)
    Q_PROPERTY(double shiftY READ shiftY NOTIFY zoomChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    // The box the photo is decoded to fit: the view's size, and more once the zoom needs it.
    Q_PROPERTY(QSize decodeSize READ decodeSize NOTIFY decodeSizeChanged)
    // Web addresses only: anything else is neither loaded nor handed on.
    Q_PROPERTY(bool loadable READ loadable NOTIFY urlChanged)
public:
    static constexpr std::chrono::seconds downloadTimeout{60};

    explicit ImageViewerController(QObject *parent = nullptr);
    ~ImageViewerController() override;

    QString url() const { return m_url; }
    void setUrl(const QString &url);
    QString folder() const { return m_folder; }
    void setFolder(const QString &folder);
    QSizeF viewSize() const { return m_view; }
    void setViewSize(const QSizeF &size);
    double scale() const { return m_zoom.scale; }
    double shiftX() const { return m_zoom.shift.x(); }
    double shiftY() const { return m_zoom.shift.y(); }
    bool saving() const { return m_saving; }
    QSize decodeSize() const { return m_decode; }
    bool loadable() const;

    Q_INVOKABLE void zoomIn();
    Q_INVOKABLE void resetZoom();
    // A wheel turn (eighths of a degree, as the event gives them) or a pinch step, about a point of the view.
    Q_INVOKABLE void wheel(double angleDelta, double x, double y);
    Q_INVOKABLE void pinch(double factor, double x, double y);
    Q_INVOKABLE void pan(double dx, double dy);
    // Downloads the photo into the folder; `saved` follows with the message. Ignored while a save runs.
    Q_INVOKABLE void save();
    Q_INVOKABLE void openInBrowser() const;

    // The folder a save writes to.
    QString targetFolder() const;

Q_SIGNALS:
    void urlChanged();
    void zoomChanged();
    void decodeSizeChanged();
    void savingChanged();
    void saved(const QString &message);

private:
    QCoro::Task<void> runSave();
    void setZoom(const ViewerRules::Zoom &zoom);
    void updateDecodeSize();

    QString m_url;
    QString m_folder;
    QSizeF m_view;
    ViewerRules::Zoom m_zoom;
    QSize m_decode;
    QSizeF m_decodeView; // the view size m_decode was made for
    bool m_saving = false;
    QNetworkAccessManager *m_network = nullptr;
};
