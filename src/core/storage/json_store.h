#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One JSON file per signed-in user in the application-support folder, named "<store>_<user id>.json".
// Writes are atomic: a crash part-way leaves the previous file whole.
class JsonStore
{
public:
    // `directory` empty: the application-support folder, looked up at each use.
    explicit JsonStore(QString name, QString directory = {});

    QString name() const { return m_name; }
    QString fileName(int userId) const;
    QString path(int userId) const;

    // The file's bytes; none when it is missing or cannot be read.
    std::optional<QByteArray> read(int userId) const;
    // Replaces the file (creating the folder when needed); false when that failed.
    bool write(int userId, const QByteArray &json) const;

private:
    QString directory() const;

    QString m_name;
    QString m_directory;
};
