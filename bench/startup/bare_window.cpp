// The yardstick: a bare Qt Quick window with one rectangle and a line of text, reporting its first frame.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>

// Puts a rectangle with a centred text in a window, prints kv-first-frame after a frame is
// swapped, and exits.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    QQuickWindow window;
    window.setGeometry(10, 10, 1240, 780);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nRectangle { anchors.fill: parent; color: \"#F6F7FB\";"
                      " Text { anchors.centerIn: parent; text: \"Kestrivel\"; font.pixelSize: 28 } }",
                      QUrl());
    // Creation is split so the parent is set before the bindings run; anchors.fill: parent needs
    // it.
    auto *root = qobject_cast<QQuickItem *>(component.beginCreate(engine.rootContext()));
    root->setParentItem(window.contentItem());
    component.completeCreate();
    // frameSwapped can come from the render thread; queueing runs the handler on the application's
    // thread.
    QObject::connect(&window, &QQuickWindow::frameSwapped, &app, [] {
        std::fputs("kv-first-frame\n", stdout);
        // Output to a pipe is buffered, so a waiting reader would otherwise see the line late.
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }, Qt::QueuedConnection);
    window.show();
    return app.exec();
}
