#pragma once

#include "plugin_export.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class QWindow;

// What a plugin gets from the engine when it registers: its name, the window it serves, and the slot to fill.
struct KvPluginRegistrar
{
    QString name;
    QWindow *window = nullptr;
};

// Process-wide table of plugin instances by registration name; the application looks its platform services up here.
class KESTRIVEL_PLUGIN_API PluginRegistry
{
public:
    static PluginRegistry &instance();

    void set(const QString &name, QObject *plugin);
    QObject *get(const QString &name) const;
    void remove(const QString &name);
    // Deletes the plugin under `name`, if it is still there, and forgets the name: the engine's end for the
    // plugins registered through it.
    void destroy(const QString &name);
    void clear();
    QStringList names() const; // in registration order

    template<typename T>
    T *get() const
    {
        return qobject_cast<T *>(get(QString::fromLatin1(T::pluginName)));
    }

    static void registerWith(KvPluginRegistrar *registrar, QObject *plugin);

private:
    QHash<QString, QPointer<QObject>> m_plugins;
    QStringList m_order;
};
