#pragma once

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <chrono>

class QNetworkAccessManager;
class QNetworkReply;

// One archive download with a network client of its own: a limit on the wait for the reply head, a limit
// on the silence between chunks, the body streamed to a file, and the fraction received when the size
// is known.
class ArchiveDownload : public QObject
{
    Q_OBJECT
public:
    struct Limits
    {
        std::chrono::milliseconds head;
        std::chrono::milliseconds chunk;
    };

    ArchiveDownload(const QUrl &url, const QString &filePath, Limits limits, QObject *parent = nullptr);
    ~ArchiveDownload() override;

    // May finish at once (the file cannot be written): check `done` before awaiting `finished`.
    void start();
    bool done() const { return m_done; }
    QString error() const { return m_error; } // empty on success

Q_SIGNALS:
    void progress(double fraction);
    void finished();

private:
    void onHead();
    void onChunk();
    void onReplyFinished();
    void onTimeout();
    void finish(const QString &error);

    QUrl m_url;
    QFile m_file;
    Limits m_limits;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTimer m_timer;
    bool m_headSeen = false;
    qint64 m_received = 0;
    qint64 m_length = -1;
    bool m_done = false;
    QString m_error;
};
