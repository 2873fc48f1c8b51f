// The yardstick: a bare Qt Quick window with one rectangle and a line of text, shown and left alone.
// With an argument, the number of frames it has drawn is written to that file after each frame.
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    QQuickWindow window;
    window.setGeometry(10, 10, 1240, 780);
    window.setTitle(u"bare"_s);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nRectangle { anchors.fill: parent; color: \"#F6F7FB\";"
                      " Text { anchors.centerIn: parent; text: \"Kestrivel\"; font.pixelSize: 28 } }",
                      QUrl());
    auto *root = qobject_cast<QQuickItem *>(component.beginCreate(engine.rootContext()));
    root->setParentItem(window.contentItem());
    component.completeCreate();
    const QString framesFile = app.arguments().value(1);
    int frames = 0;
    if (!framesFile.isEmpty()) {
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
            QFile out(framesFile);
            if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                out.write(QByteArray::number(++frames));
        }, Qt::DirectConnection);
    }
    window.show();
    return app.exec();
}
