/*
 * Makes the running program the handler of the kestrivel link scheme on a Linux desktop and starts
 * it with the session. Two desktop entries are written first, one for applications and one for
 * autostart, and then xdg-mime is told to use the first as default. The order matters because
 * xdg-mime refers to the entry by file name. A step that fails is logged and ends the work, with
 * no error passed to the caller.
 */
#include "single_instance.h"

#include "core/system/protocol_registration.h"
#include "log.h"

#include <QCoreApplication>
#include <QCoroProcess>
#include <QDebug>
#include <QDir>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace {

// Returns nullopt on success and the error text otherwise. QSaveFile writes to a temporary file
// and renames it in commit(), so a desktop reading the folder never meets half an entry.
std::optional<QString> writeEntry(const QString &folder, const QString &name, const QString &text)
{
    if (!QDir().mkpath(folder))
        return u"cannot create "_s + folder;
    QSaveFile file(folder + u'/' + name);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(text.toUtf8());
    // The result of write() needs no check of its own: QSaveFile remembers a failed write and
    // makes commit() return false.
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace

QCoro::Task<void> SingleInstance::registerProtocol()
{
    const QString program = QCoreApplication::applicationFilePath();
    const QString applications = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (auto error = writeEntry(applications, u"kestrivel.desktop"_s, xdgentry::schemeHandlerEntry(program))) {
        qCDebug(lcWindow).noquote() << "[PROTO] register failed: " + *error;
        co_return;
    }
    if (auto error = writeEntry(config + u"/autostart"_s, u"kestrivel.desktop"_s,
                                xdgentry::autostartEntry(program))) {
        qCDebug(lcWindow).noquote() << "[PROTO] register failed: " + *error;
        co_return;
    }
    const QString xdgMime = QStandardPaths::findExecutable(u"xdg-mime"_s);
    // Without xdg-mime both entries stay in place; only the default handler is left unset.
    if (xdgMime.isEmpty())
        co_return;
    QProcess process;
    process.setProgram(xdgMime);
    process.setArguments({u"default"_s, u"kestrivel.desktop"_s,
                          u"x-scheme-handler/kestrivel"_s});
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    co_await qCoro(process).start();
    // The wait is awaited, so the event loop keeps running for the ten seconds it may take.
    co_await qCoro(process).waitForFinished(std::chrono::seconds(10));
    if (process.error() == QProcess::FailedToStart)
        qCDebug(lcWindow).noquote() << "[PROTO] register failed: " + process.errorString();
}
