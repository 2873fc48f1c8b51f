#include "update_installer.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

UpdateInstaller platformUpdateInstaller(qint64 processId, const QString &newBuildDir, const QString &programPath,
                                        const QString &workDir)
{
    return windowsUpdateInstaller(processId, newBuildDir, programPath, workDir);
}

QString platformProgramFileName()
{
    return u"Kestrivel.exe"_s;
}

QString platformPrivateFolder(const QString &path)
{
    // A user's temporary folder is that user's own; a link or a file put in its place is still refused.
    const QFileInfo info(path);
    if (info.exists() && (info.isSymLink() || !info.isDir()))
        return u"work folder not private: "_s + path;
    return QDir().mkpath(path) ? QString() : u"cannot create "_s + path;
}
