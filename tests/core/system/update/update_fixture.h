#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QTcpServer>

// Shared by the update tests.

// An entry of a test archive, including ones no honest packer would make.
struct ZipEntry
{
    QString name; // stored exactly as given ("a/", "../x", "/abs")
    QByteArray data;
    QFile::Permissions permissions = {};
    bool symlink = false; // data is the link target
};

QByteArray makeZip(const QList<ZipEntry> &entries);
QString sha256Hex(const QByteArray &data);

// The executable bits a program entry carries.
inline constexpr QFile::Permissions kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
    | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

// Serves one body to every request without a Content-Length (the end is the closed connection),
// in two parts a moment apart.
class LengthlessServer : public QObject
{
    Q_OBJECT
public:
    explicit LengthlessServer(QByteArray body, QObject *parent = nullptr);
    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    QString url() const;

private:
    QTcpServer m_server;
    QByteArray m_body;
};
