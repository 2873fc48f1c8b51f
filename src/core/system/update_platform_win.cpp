#include "update_installer.h"

UpdateInstaller platformUpdateInstaller(qint64 processId, const QString &newBuildDir, const QString &programPath,
                                        const QString &workDir)
{
    return windowsUpdateInstaller(processId, newBuildDir, programPath, workDir);
}

QString platformProgramFileName()
{
    return QStringLiteral("Kestrivel.exe");
}
