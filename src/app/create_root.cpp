#include "create_root.h"

#include "art_clock.h"
#include "style_setup.h"
#include "photo_cache.h"

#include <QCoro/QCoroQml>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>
#include <mutex>

// Every QML module of the application, linked in statically (and listed in kestrivel_app's libraries).
Q_IMPORT_QML_PLUGIN(Kestrivel_AppPlugin)
Q_IMPORT_QML_PLUGIN(Kestrivel_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Kestrivel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Kestrivel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Kestrivel_AuthPlugin)
Q_IMPORT_QML_PLUGIN(Kestrivel_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Kestrivel_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Kestrivel_HomePlugin)
Q_IMPORT_QML_PLUGIN(Kestrivel_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Kestrivel_ComposerPlugin)
Q_IMPORT_QML_PLUGIN(Kestrivel_PeoplePlugin)
Q_IMPORT_QML_PLUGIN(Kestrivel_StatusPlugin)
Q_IMPORT_QML_PLUGIN(Kestrivel_MediaPlugin)
Q_IMPORT_QML_PLUGIN(Kestrivel_InfoPlugin)
Q_IMPORT_QML_PLUGIN(Kestrivel_CallsPlugin)
Q_IMPORT_QML_PLUGIN(Kestrivel_WhatsAppPlugin)

using namespace Qt::Literals::StringLiterals;

QUrl rootSource()
{
    return QUrl(u"qrc:/qt/qml/Kestrivel/App/KestrivelDesktopApp.qml"_s);
}

void prepareEngine(QQmlEngine *engine)
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        // What asynchronous invokables return to QML (see qml_answer.h).
        QCoro::Qml::registerTypes();
        applyApplicationStyle();
        // Before any field takes focus: carets blink on the art's ticks, not each on a timer of its own.
        CaretBlink::takeOver();
        // Text drawn from the system's own glyph pictures, not distance fields: as sharp at the sizes the screens
        // use, and on a software renderer each frame of a still window costs a sixth less.
        QQuickWindow::setTextRenderType(QQuickWindow::NativeTextRendering);
    });
    const QString path = u"qrc:/qt/qml"_s;
    if (!engine->importPathList().contains(path))
        engine->addImportPath(path);
    // Pictures from outside load through the views' images: their downloads stay bounded.
    if (!engine->networkAccessManagerFactory())
        engine->setNetworkAccessManagerFactory(PhotoCache::networkFactory());
}

RootView createRoot(QQmlEngine *engine, QQuickItem *parent, const RootOptions &options)
{
    prepareEngine(engine);
    RootView view;
    auto state = std::make_unique<AppState>(options.timings);

    QQmlComponent component(engine, options.source.isEmpty() ? rootSource() : options.source);
    if (component.isError()) {
        view.error = component.errorString();
        return view;
    }
    QObject *object = component.beginCreate(engine->rootContext());
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        view.error = object ? u"the root is not an Item"_s : component.errorString();
        if (object)
            component.completeCreate();
        delete object;
        return view;
    }
    QVariantMap properties = options.properties;
    properties.insert(u"appState"_s, QVariant::fromValue(state.get()));
    component.setInitialProperties(item, properties);
    // Parented before completion, so that bindings on the parent (anchors) hold from the first frame.
    item->setParentItem(parent);
    component.completeCreate();
    if (component.isError()) {
        view.error = component.errorString();
        delete item;
        return view;
    }

    AppState *owned = state.release();
    owned->setParent(item);
    QObject::connect(item, &QObject::destroyed, owned, [owned] { owned->dispose(); });
    owned->init();

    view.item = item;
    view.state = owned;
    return view;
}
