#pragma once

#include <QByteArray>
#include <QString>

// The content type an uploaded status file is sent with, chosen by its name's extension, and the status type
// that follows from it.
namespace UploadTypes {

// The text after the last "." of the name, lower-cased; empty for a name without ".".
QString extensionOf(const QString &fileName);
// image/jpeg, video/quicktime, ...; application/octet-stream for any other extension.
QByteArray contentTypeFor(const QString &fileName);
// "video" when the content type's main type is video, else "image".
QString statusTypeFor(const QByteArray &contentType);

} // namespace UploadTypes
