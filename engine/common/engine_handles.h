#pragma once

// The engine's handles behind the C interface, shared by the Linux and Windows hosts.
#include <QByteArray>
#include <QString>
#include <QStringList>

struct KvViewController;

struct KvProject
{
    QString assetsPath;
    QString icuDataPath;
    QString libraryPath;
    QByteArray entrypoint;
    QStringList arguments;
};

struct KvEngine
{
    KvViewController *controller;
};

struct KvView
{
    KvViewController *controller;
};
