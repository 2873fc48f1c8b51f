// Plays the running program for the install test: checks for an update against the development service
// and installs it into the bundle named on the command line, ending itself as the real program does.
// Usage: update_install_helper PROGRAM_PATH WORK_DIR (KESTRIVEL_SERVICE_URL names the service)

#include "core/system/update_service.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

using namespace std::chrono_literals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: update_install_helper PROGRAM_PATH WORK_DIR\n");
        return 2;
    }

    UpdateService::Host host = UpdateService::Host::current();
    host.programPath = args.at(1);
    host.workDir = args.at(2);
    host.notify = [](const QString &title, const QString &body) {
        QTextStream(stdout) << "toast: " << title << " | " << body << Qt::endl;
    };
    UpdateService::Timings timings;
    // Long enough that an installer which did not wait for this process would be caught copying.
    timings.exitDelay = 1500ms;
    UpdateService service(timings, std::move(host));

    QObject::connect(&service, &UpdateService::changed, &app, [&service] {
        QTextStream(stdout) << "state: " << service.state() << Qt::endl;
        if (!service.checking() && service.state() != u"installing" && service.state() != u"ready")
            QCoreApplication::exit(3);
    });
    service.check(true);
    return app.exec();
}
