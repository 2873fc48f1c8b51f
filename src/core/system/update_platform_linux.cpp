#include "update_installer.h"

UpdateInstaller platformUpdateInstaller(qint64 processId, const QString &newBuildDir, const QString &programPath,
                                        const QString &workDir)
{
    return linuxUpdateInstaller(processId, newBuildDir, programPath, workDir);
}

// The launcher's own name.
QString platformProgramFileName()
{
    return QStringLiteral("Kestrivel");
}
