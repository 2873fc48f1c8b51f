/*
 * Keeps one file per store name and user id, with read and write both going through path so that
 * they agree on the place. No file stays open and nothing is cached between calls.
 */
#include "json_store.h"

#include "support_directory.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

JsonStore::JsonStore(QString name, QString directory)
    : m_name(std::move(name))
    , m_directory(std::move(directory))
{
}

QString JsonStore::directory() const
{
    return m_directory.isEmpty() ? applicationSupportDirectory() : m_directory;
}

QString JsonStore::fileName(int userId) const
{
    return m_name + u'_' + QString::number(userId) + u".json"_s;
}

QString JsonStore::path(int userId) const
{
    // QDir joins with the platform's separator: "\" on Windows, "/" here.
    return QDir::toNativeSeparators(QDir(directory()).filePath(fileName(userId)));
}

std::optional<QByteArray> JsonStore::read(int userId) const
{
    QFile file(path(userId));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll returns whatever it got before an error, so a partial read is turned into none here.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

bool JsonStore::write(int userId, const QByteArray &json) const
{
    const QString folder = directory();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    // The bytes go to a temporary file that replaces the old one in commit; each earlier return
    // leaves the old file untouched.
    QSaveFile file(path(userId));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(json) != json.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
