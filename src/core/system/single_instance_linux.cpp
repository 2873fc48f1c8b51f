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

namespace {

std::optional<QString> writeEntry(const QString &folder, const QString &name, const QString &text)
{
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot create ") + folder;
    QSaveFile file(folder + u'/' + name);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(text.toUtf8());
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
    if (auto error = writeEntry(applications, QStringLiteral("kestrivel.desktop"), xdgentry::schemeHandlerEntry(program))) {
        qCDebug(lcWindow).noquote() << "[PROTO] register failed: " + *error;
        co_return;
    }
    if (auto error = writeEntry(config + QStringLiteral("/autostart"), QStringLiteral("kestrivel.desktop"),
                                xdgentry::autostartEntry(program))) {
        qCDebug(lcWindow).noquote() << "[PROTO] register failed: " + *error;
        co_return;
    }
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        co_return;
    QProcess process;
    process.setProgram(xdgMime);
    process.setArguments({QStringLiteral("default"), QStringLiteral("kestrivel.desktop"),
                          QStringLiteral("x-scheme-handler/kestrivel")});
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    co_await qCoro(process).start();
    co_await qCoro(process).waitForFinished(std::chrono::seconds(10));
    if (process.error() == QProcess::FailedToStart)
        qCDebug(lcWindow).noquote() << "[PROTO] register failed: " + process.errorString();
}
