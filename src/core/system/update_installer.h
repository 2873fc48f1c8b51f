#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What installing a downloaded build takes: the script to write and the detached command that runs it.
struct UpdateInstaller
{
    QString scriptPath;
    QByteArray script;
    QString program;
    QStringList arguments;
    QStringList environment; // NAME=value entries added to this process's environment
};

// The batch file run by cmd (its paths travel in the environment; see update_script_win.h).
UpdateInstaller windowsUpdateInstaller(qint64 processId, const QString &newBuildDir, const QString &programPath,
                                       const QString &workDir);
// The shell script run by /bin/sh.
UpdateInstaller linuxUpdateInstaller(qint64 processId, const QString &newBuildDir, const QString &programPath,
                                     const QString &workDir);

// The installer of the platform this is built for, and the program file an unpacked build must hold.
UpdateInstaller platformUpdateInstaller(qint64 processId, const QString &newBuildDir, const QString &programPath,
                                        const QString &workDir);
QString platformProgramFileName();
// Makes `path` a folder that no other user can change: a missing one is made for this user alone; one that
// exists is used only when it is a folder of this user's own (not a link), and is then closed to others.
// The reason when it cannot be used, else empty.
QString platformPrivateFolder(const QString &path);
