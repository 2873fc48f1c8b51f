/*
 * Registers the link scheme and the start with the session on Windows by running the reg tool
 * twice. A registry script is written to the temporary folder and imported, then a second command
 * sets the run value. Each step is awaited before the next, and a step that cannot start is logged
 * and ends the work.
 */
#include "single_instance.h"

#include "core/system/win_reg_script.h"
#include "log.h"

#include <QCoreApplication>
#include <QCoroProcess>
#include <QDebug>
#include <QDir>
#include <QProcess>
#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace {

QStringList toQt(const std::vector<std::string> &args)
{
    QStringList list;
    for (const auto &a : args)
        list.append(QString::fromStdString(a));
    return list;
}

// Runs "reg" with an argument list (no shell) and waits for it; the exit code is not examined.
QCoro::Task<std::optional<QString>> runReg(QStringList arguments)
{
    // The arguments are taken by value because the coroutine outlives the call that made them. A
    // result of nullopt means that reg was started, not that it accepted the command.
    QProcess process;
    process.setProgram(u"reg"_s);
    process.setArguments(arguments);
    co_await qCoro(process).start();
    // Checked before the wait, since a process that never started has nothing to wait for.
    if (process.error() == QProcess::FailedToStart)
        co_return process.errorString();
    co_await qCoro(process).waitForFinished(std::chrono::seconds(30));
    co_return std::nullopt;
}

} // namespace

QCoro::Task<void> SingleInstance::registerProtocol()
{
    const std::string program = winreg::toBackslashes(QCoreApplication::applicationFilePath().toStdString());
    const QString scriptPath = QDir::toNativeSeparators(QDir::tempPath()) + u"\\kestrivel_protocol.reg"_s;
    QFile script(scriptPath);
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCDebug(lcWindow).noquote() << "[PROTO] register failed: " + script.errorString();
        co_return;
    }
    script.write(QByteArray::fromStdString(winreg::protocolScript(program)));
    // Closing writes out the buffered text, which reg, a separate process, must find complete in
    // the file.
    script.close();
    if (auto error = co_await runReg(toQt(winreg::importArguments(scriptPath.toStdString())))) {
        qCDebug(lcWindow).noquote() << "[PROTO] register failed: " + *error;
        co_return;
    }
    if (auto error = co_await runReg(toQt(winreg::runValueArguments(program)))) {
        qCDebug(lcWindow).noquote() << "[PROTO] register failed: " + *error;
        co_return;
    }
    // reg reads the script by its path, so the file may go only after the import has been awaited.
    QFile::remove(scriptPath);
}
