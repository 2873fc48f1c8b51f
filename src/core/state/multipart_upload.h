#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

class QNetworkAccessManager;

// One multipart/form-data POST with text fields and one file part, sent with only the bearer token as its own
// header. The file is streamed from disk when a path is given. The reply head and the reply body have separate
// time limits, because a large upload may take long before the service answers at all.
class MultipartUpload
{
public:
    struct File
    {
        QString field = u"file"_s;
        QString name;
        QByteArray contentType = QByteArrayLiteral("application/octet-stream");
        QByteArray bytes; // the content when `path` is empty
        QString path;     // read from this file, piece by piece, when set
    };

    struct Request
    {
        QUrl url;
        std::optional<QString> token;
        QList<std::pair<QString, QString>> fields; // in this order, before the file
        File file;
        std::chrono::milliseconds headTimeout{180000};
        std::optional<std::chrono::milliseconds> bodyTimeout; // none: the body is read to its end
    };

    struct Reply
    {
        enum class Outcome { Answered, TimedOut, Failed };

        Outcome outcome = Outcome::Failed;
        int status = 0; // the HTTP status when answered
        QByteArray body;
        QString errorText; // why it failed (connection, unreadable file)

        bool answered() const { return outcome == Outcome::Answered; }
        bool timedOut() const { return outcome == Outcome::TimedOut; }
        bool statusOk() const { return status >= 200 && status <= 299; }
        // The body as a JSON object; none when it is anything else.
        std::optional<QJsonObject> object() const;
        // Why the service refused the upload: too large (413), else the reply's "error", else its "message",
        // else `fallback`.
        QString refusal(const QString &fallback) const;
    };

    static const QString tooLarge;

    static QCoro::Task<Reply> post(QNetworkAccessManager *network, Request request);

    // A file name as it may stand inside the quoted filename parameter: quotes, CR, LF and backslashes are
    // dropped, so a name cannot end the parameter or add header lines.
    static QByteArray headerFileName(const QString &name);
};
