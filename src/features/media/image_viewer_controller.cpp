/*
 * Keeps the photo viewer's address, view size and zoom, and downloads the photo to disk. Gestures
 * compute a new zoom through ViewerRules and hand it to setZoom(), which stores and signals it and
 * then reconsiders the decode size. Saving is a coroutine: save() raises the saving flag, and
 * runSave() downloads, writes the file, lowers the flag and reports the message.
 */
#include "image_viewer_controller.h"

#include "core/state/ui_flags.h"
#include "plugin_registry.h"
#include "url_launcher.h"

#include <QCoroNetworkReply>
#include <QDir>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

ImageViewerController::ImageViewerController(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
    UiFlags::instance()->setImageViewerOpen(true);
}

ImageViewerController::~ImageViewerController()
{
    UiFlags::instance()->setImageViewerOpen(false);
}

void ImageViewerController::setUrl(const QString &url)
{
    if (m_url == url)
        return;
    m_url = url;
    Q_EMIT urlChanged();
}

void ImageViewerController::setFolder(const QString &folder)
{
    if (m_folder == folder)
        return;
    m_folder = folder;
    Q_EMIT urlChanged();
}

void ImageViewerController::setViewSize(const QSizeF &size)
{
    if (m_view == size)
        return;
    m_view = size;
    // A pan by nothing pulls the shift back into the new view's limits: at scale 2, a shift of
    // -800 in a view 800 wide becomes -400 once the view is 400 wide.
    setZoom(ViewerRules::pan(m_zoom, {}, m_view));
    // The view size shares this signal, so it goes out even when the zoom stayed the same.
    Q_EMIT zoomChanged();
    updateDecodeSize();
}

bool ImageViewerController::loadable() const
{
    const QUrl parsed(m_url);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == u"http" || scheme == u"https") && !parsed.host().isEmpty();
}

void ImageViewerController::setZoom(const ViewerRules::Zoom &zoom)
{
    if (m_zoom == zoom)
        return;
    m_zoom = zoom;
    Q_EMIT zoomChanged();
    updateDecodeSize();
}

void ImageViewerController::updateDecodeSize()
{
    // With an 800 by 600 view at pixel ratio 1, scale 1.5 asks for 1600 by 1200 and scale 3 for
    // 3200 by 2400. Going back to 1.5 keeps the larger box, but a changed view size may shrink it.
    const QSize next = ViewerRules::decodeSize(m_view, m_zoom.scale, qGuiApp->devicePixelRatio());
    // A smaller box after zooming out keeps the finer picture already decoded.
    if (next == m_decode || (m_decode.isValid() && next.width() < m_decode.width() && !m_view.isEmpty()
                             && m_decodeView == m_view))
        return;
    m_decode = next;
    m_decodeView = m_view;
    Q_EMIT decodeSizeChanged();
}

void ImageViewerController::zoomIn()
{
    setZoom(ViewerRules::zoomIn(m_zoom, m_view));
}

void ImageViewerController::resetZoom()
{
    setZoom({});
}

void ImageViewerController::wheel(double angleDelta, double x, double y)
{
    // One notch (120) zooms by 1.2 either way.
    setZoom(ViewerRules::zoomAbout(m_zoom, std::pow(1.2, angleDelta / 120.0), {x, y}, m_view));
}

void ImageViewerController::pinch(double factor, double x, double y)
{
    if (factor > 0)
        setZoom(ViewerRules::zoomAbout(m_zoom, factor, {x, y}, m_view));
}

void ImageViewerController::pan(double dx, double dy)
{
    setZoom(ViewerRules::pan(m_zoom, {dx, dy}, m_view));
}

QString ImageViewerController::targetFolder() const
{
    if (!m_folder.isEmpty())
        return m_folder;
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return downloads.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : downloads;
}

void ImageViewerController::save()
{
    if (m_saving)
        return;
    // Raised before runSave(), which runs at once up to its first wait or, for an address that is
    // not loadable, to its end, where it lowers the flag.
    m_saving = true;
    Q_EMIT savingChanged();
    runSave();
}

QCoro::Task<void> ImageViewerController::runSave()
{
    QPointer self(this);
    bool ok = false;
    QString path;
    if (loadable()) {
        QNetworkRequest request{QUrl(m_url)};
        // This limits how long the transfer may stand still, so a slow but moving download can
        // take longer than 60 seconds.
        request.setTransferTimeout(int(std::chrono::milliseconds(downloadTimeout).count()));
        // A plain download: the service's token is not sent with it.
        QNetworkReply *reply = m_network->get(request);
        co_await reply;
        if (!self) {
            reply->deleteLater();
            co_return;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->readAll();
        const bool downloaded = reply->error() == QNetworkReply::NoError && ViewerRules::savedStatus(status);
        reply->deleteLater();
        const QString folder = targetFolder();
        if (downloaded && !folder.isEmpty() && QDir().mkpath(folder)) {
            path = QDir(folder).filePath(ViewerRules::savedName(m_url));
            // QSaveFile writes to a temporary file and puts it in place on commit, so a failed or
            // short write leaves an earlier photo of that name as it was.
            QSaveFile file(path);
            ok = file.open(QIODevice::WriteOnly) && file.write(body) == body.size() && file.commit();
        }
    }
    if (!self)
        co_return;
    // Lowered before the signals, so that a handler of `saved` can start the next save.
    m_saving = false;
    Q_EMIT savingChanged();
    Q_EMIT saved(ViewerRules::saveMessage(ok, QDir::toNativeSeparators(path)));
}

void ImageViewerController::openInBrowser() const
{
    if (!loadable())
        return;
    if (UrlLauncher *launcher = PluginRegistry::instance().get<UrlLauncher>())
        launcher->openUrl(QUrl(m_url));
}
