#include "support_directory.h"

#include "config/environment_config.h"
#include "kestrivel_version.h"

#include <QCoreApplication>
#include <QStandardPaths>

QString applicationSupportDirectory()
{
    const QString override = EnvironmentConfig::settings().supportDirOverride;
    if (!override.isEmpty())
        return override;
    // AppDataLocation is named after the application's organisation and name; ask with the version block's
    // names whatever the process has set, and leave the process's names as they were.
    const QString organization = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    QCoreApplication::setOrganizationName(QStringLiteral(KESTRIVEL_COMPANY_NAME));
    QCoreApplication::setApplicationName(QStringLiteral(KESTRIVEL_PRODUCT_NAME));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QCoreApplication::setOrganizationName(organization);
    QCoreApplication::setApplicationName(application);
    return folder;
}
