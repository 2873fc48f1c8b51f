/*
 * Streams one archive from the network to a file and reports a single outcome. After start(), the
 * reply's signals drive the work: the head is judged first, body chunks are then appended, and the
 * end of the reply is checked last. One timer serves both waits, started with the head limit and
 * restarted with the chunk limit on each sign of progress. Each ending goes through finish(),
 * which closes the file before it emits finished().
 */
#include "update_download.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

using namespace Qt::Literals::StringLiterals;

namespace {

int statusOf(const QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool isRedirect(int status)
{
    return status >= 300 && status < 400;
}

} // namespace

ArchiveDownload::ArchiveDownload(const QUrl &url, const QString &filePath, Limits limits, QObject *parent)
    : QObject(parent)
    , m_url(url)
    , m_file(filePath)
    , m_limits(limits)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ArchiveDownload::onTimeout);
}

ArchiveDownload::~ArchiveDownload()
{
    // abort() can emit finished() at once, so the signals are cut first; otherwise a slot would
    // run on an object being destroyed.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void ArchiveDownload::start()
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        finish(u"cannot write "_s + m_file.fileName());
        return;
    }
    m_network = new QNetworkAccessManager(this);
    m_reply = m_network->get(QNetworkRequest(m_url));
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &ArchiveDownload::onHead);
    connect(m_reply, &QNetworkReply::readyRead, this, &ArchiveDownload::onChunk);
    connect(m_reply, &QNetworkReply::finished, this, &ArchiveDownload::onReplyFinished);
    m_timer.start(m_limits.head);
}

void ArchiveDownload::onHead()
{
    // The signal can come more than once, for instance for each redirect, so the accepted head is
    // handled one time only.
    if (m_done || m_headSeen)
        return;
    const int status = statusOf(m_reply);
    // The head of a redirect that is being followed is not the archive's.
    if (status == 0 || isRedirect(status))
        return;
    if (status != 200) {
        finish(u"download "_s + QString::number(status));
        return;
    }
    m_headSeen = true;
    // Without a length header this gives 0, and onChunk then reports no progress.
    m_length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    m_timer.start(m_limits.chunk);
}

void ArchiveDownload::onChunk()
{
    if (m_done)
        return;
    // Body data may be announced before the head was accepted. The head is judged here first, so
    // the body of a redirect or an error page never reaches the file.
    if (!m_headSeen) {
        onHead();
        if (m_done || !m_headSeen)
            return;
    }
    const QByteArray chunk = m_reply->readAll();
    if (chunk.isEmpty())
        return;
    if (m_file.write(chunk) != chunk.size()) {
        finish(u"cannot write "_s + m_file.fileName());
        return;
    }
    m_received += chunk.size();
    m_timer.start(m_limits.chunk);
    // With 3 MB of 4 MB received the fraction is 0.75. qMin caps it at 1.0 when more arrives than
    // the header announced.
    if (m_length > 0)
        Q_EMIT progress(qMin(1.0, double(m_received) / double(m_length)));
}

void ArchiveDownload::onReplyFinished()
{
    if (m_done)
        return;
    // Tested before error(), because Qt reports a 404 as an error too and this text carries the
    // number. Status 0 means that no HTTP head arrived, which the next test covers.
    const int status = statusOf(m_reply);
    if (status != 0 && status != 200) {
        finish(u"download "_s + QString::number(status));
        return;
    }
    if (m_reply->error() != QNetworkReply::NoError) {
        finish(u"download failed: "_s + m_reply->errorString());
        return;
    }
    // Takes what is still buffered in the reply; this can itself end the download with a write
    // error, hence the second m_done test.
    onChunk();
    if (m_done)
        return;
    // Buffered bytes may fail to reach the disk only now, and that must count as a failure before
    // success is reported.
    if (!m_file.flush()) {
        finish(u"cannot write "_s + m_file.fileName());
        return;
    }
    finish({});
}

void ArchiveDownload::onTimeout()
{
    finish(m_headSeen ? u"download stalled"_s : u"download timed out"_s);
}

// The first caller decides the outcome and later calls return at once, so finished() is emitted
// once. A partly written file is left on disk for the owner to delete.
void ArchiveDownload::finish(const QString &error)
{
    if (m_done)
        return;
    m_done = true;
    m_error = error;
    m_timer.stop();
    if (m_reply) {
        // Aborting inside the reply's own signal confuses Qt, so the reply is let go from the loop.
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        QMetaObject::invokeMethod(
            reply,
            [reply] {
                reply->abort();
                reply->deleteLater();
            },
            Qt::QueuedConnection);
    }
    m_file.close();
    if (m_network) {
        m_network->deleteLater();
        m_network = nullptr;
    }
    Q_EMIT finished();
}
