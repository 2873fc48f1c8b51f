#include "update_installer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

UpdateInstaller platformUpdateInstaller(qint64 processId, const QString &newBuildDir, const QString &programPath,
                                        const QString &workDir)
{
    return linuxUpdateInstaller(processId, newBuildDir, programPath, workDir);
}

// The launcher's own name.
QString platformProgramFileName()
{
    return u"Kestrivel"_s;
}

QString platformPrivateFolder(const QString &path)
{
    // The temporary folder is shared by every user of the machine; anyone could have made this folder first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return u"cannot create "_s + path;
    // Opened without following a link, so that the folder checked is the folder used.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return u"work folder not private: "_s + path;
    struct stat info = {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
    if (ok && (info.st_mode & 07777) != 0700)
        ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok ? QString() : u"work folder not private: "_s + path;
}
