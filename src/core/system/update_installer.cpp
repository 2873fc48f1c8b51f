/*
 * Describes how a new build gets installed, without doing it: the caller receives the script's
 * path and text, the command that runs it and extra environment entries. Both variants take the
 * same arguments and can be built on either platform. They differ in how paths reach the script:
 * Windows passes them through the environment, Linux writes them into the script as file-name
 * bytes.
 */
#include "update_installer.h"

#include "update_script_linux.h"
#include "update_script_win.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

// Built on any host, so the separators are turned by hand rather than by QDir::toNativeSeparators.
QString windowsPath(const QString &path)
{
    // replace() changes the string in place, so it works on a copy.
    return QString(path).replace(u'/', u'\\');
}

// The folder part of an absolute path, read as text: QFileInfo would take "C:/..." as relative off Windows.
QString folderOf(const QString &path)
{
    // The later of the two separators ends the folder: in "C:/App/K.exe" the last slash is at 6
    // and the result is "C:/App".
    return path.left(qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')));
}

} // namespace

UpdateInstaller windowsUpdateInstaller(qint64 processId, const QString &newBuildDir, const QString &programPath,
                                       const QString &workDir)
{
    const auto script = windowsUpdateScript(static_cast<unsigned long>(processId),
                                            windowsPath(newBuildDir).toStdString(),
                                            windowsPath(folderOf(programPath)).toStdString(),
                                            windowsPath(programPath).toStdString());
    UpdateInstaller installer;
    installer.scriptPath = workDir + u"/apply_update.bat"_s;
    installer.script = QByteArray::fromStdString(script.text);
    installer.program = u"cmd"_s;
    // cmd takes words that start with a slash as options, so the script path is given with
    // backslashes.
    installer.arguments = {u"/c"_s, windowsPath(installer.scriptPath)};
    // Each pair becomes one NAME=value text, the form that startDetached in the service splits
    // again at the first equals sign.
    for (const auto &[name, value] : script.environment)
        installer.environment << QString::fromStdString(name) + u'=' + QString::fromStdString(value);
    return installer;
}

UpdateInstaller linuxUpdateInstaller(qint64 processId, const QString &newBuildDir, const QString &programPath,
                                     const QString &workDir)
{
    UpdateInstaller installer;
    installer.scriptPath = workDir + u"/apply_update.sh"_s;
    // encodeName gives the bytes the file system uses, so a name is not altered on its way into
    // the script.
    const std::string script = linuxUpdateScript(static_cast<long>(processId),
                                                 QFile::encodeName(newBuildDir).toStdString(),
                                                 QFile::encodeName(QFileInfo(programPath).absolutePath()).toStdString(),
                                                 QFile::encodeName(programPath).toStdString());
    installer.script = QByteArray::fromStdString(script);
    installer.program = u"/bin/sh"_s;
    // The script is an argument of /bin/sh, so the file needs no execute permission.
    installer.arguments = {installer.scriptPath};
    return installer;
}
