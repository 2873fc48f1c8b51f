/*
 * Keeps plugin instances by name without owning them, in one table for the process.
 */
#include "plugin_registry.h"

PluginRegistry &PluginRegistry::instance()
{
    static PluginRegistry registry;
    return registry;
}

void PluginRegistry::set(const QString &name, QObject *plugin)
{
    // Replacing a plugin keeps its name's original place in the order.
    if (!m_plugins.contains(name))
        m_order.append(name);
    m_plugins.insert(name, plugin);
}

QObject *PluginRegistry::get(const QString &name) const
{
    // Null for an unknown name, and also once the plugin has been deleted elsewhere, because
    // QPointer clears itself.
    return m_plugins.value(name).data();
}

void PluginRegistry::remove(const QString &name)
{
    m_plugins.remove(name);
    m_order.removeAll(name);
}

void PluginRegistry::destroy(const QString &name)
{
    delete m_plugins.value(name).data();
    remove(name);
}

void PluginRegistry::clear()
{
    // Forgets the plugins without deleting them, unlike destroy.
    m_plugins.clear();
    m_order.clear();
}

QStringList PluginRegistry::names() const
{
    return m_order;
}

void PluginRegistry::registerWith(KvPluginRegistrar *registrar, QObject *plugin)
{
    if (!registrar)
        return;
    instance().set(registrar->name, plugin);
}
