/*
 * Derives a file's content type from its name alone, and from that type whether a status is a
 * video or an image.
 */
#include "upload_types.h"

#include <array>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace UploadTypes {

QString extensionOf(const QString &fileName)
{
    // The last dot counts: "trip.old.MP4" gives "mp4", while "trip" and "trip." both give an empty
    // extension.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    return fileName.mid(dot + 1).toLower();
}

QByteArray contentTypeFor(const QString &fileName)
{
    static constexpr std::array<std::pair<const char16_t *, const char *>, 12> table{{
        {u"jpg", "image/jpeg"},
        {u"jpeg", "image/jpeg"},
        {u"png", "image/png"},
        {u"gif", "image/gif"},
        {u"webp", "image/webp"},
        {u"heic", "image/heic"},
        {u"mp4", "video/mp4"},
        {u"mov", "video/quicktime"},
        {u"m4v", "video/mp4"},
        {u"webm", "video/webm"},
        {u"mkv", "video/x-matroska"},
        {u"3gp", "video/3gpp"},
    }};
    const QString extension = extensionOf(fileName);
    for (const auto &[ext, type] : table) {
        if (extension == QStringView(ext))
            return QByteArray(type);
    }
    return QByteArrayLiteral("application/octet-stream");
}

QString statusTypeFor(const QByteArray &contentType)
{
    // Everything but video counts as an image, the fallback type included: "notes.pdf" becomes
    // application/octet-stream and then "image".
    return contentType.startsWith("video/") ? u"video"_s : u"image"_s;
}

} // namespace UploadTypes
