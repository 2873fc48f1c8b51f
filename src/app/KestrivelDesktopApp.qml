import QtQuick
import QtQuick.Controls
import Kestrivel.App
import Kestrivel.Theme
import Kestrivel.Shell
import Kestrivel.Widgets

// The root view: the screen chosen by the sign-in stage inside the application's page stack, the stack's overlay
// (menus, alerts, dialogs, snack bar) over it, and the call-overlay layer on top while signed in and not in the
// compact call window.
Item {
    id: root

    required property AppState appState

    readonly property string screenKey: RootLayout.screenKey(appState.sessionState.stage)
    readonly property bool callLayerShown: RootLayout.overlaysShown(appState.sessionState.stage, WindowService.inCallMode)

    objectName: "app"
    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: Brand.light.pageBackground
    }

    // While a route or a pop-up is up, nothing of the pages takes the pointer.
    InputGate {
        id: gate
        objectName: "app.gate"
        anchors.fill: parent
        host: overlay
    }

    // Later screens push pages (the link sign-in page, the photo viewer) here; the screens sit on its first page.
    StackView {
        id: pages
        objectName: "app.pages"
        parent: gate
        anchors.fill: parent
        initialItem: home

        // The fade-forwards page transition: the new page fades in while moving forward a short way.
        pushEnter: Transition {
            ParallelAnimation {
                NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Brand.light.pageTransition; easing.type: Easing.OutCubic }
                NumberAnimation { property: "x"; from: 48; to: 0; duration: Brand.light.pageTransition; easing.type: Easing.OutCubic }
            }
        }
        pushExit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Brand.light.pageTransition; easing.type: Easing.InQuad }
        }
        popEnter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Brand.light.pageTransition; easing.type: Easing.OutCubic }
        }
        popExit: Transition {
            ParallelAnimation {
                NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Brand.light.pageTransition; easing.type: Easing.InQuad }
                NumberAnimation { property: "x"; from: 0; to: 48; duration: Brand.light.pageTransition; easing.type: Easing.InQuad }
            }
        }
        replaceEnter: pushEnter
        replaceExit: pushExit
    }

    // A new screen comes in along ease-out-cubic while the old one runs its ease-in backwards (the matching
    // ease-out from 1 to 0), each scaling from 0.985; the new one is built behind the one on show.
    CrossFade {
        id: home
        objectName: "app.home"
        key: root.screenKey
        components: ({ "splash": splashScreen, "login": loginScreen, "home": homeScreen })
        duration: 420
        fromScale: 0.985
        outEasing: Easing.OutQuad
        outgoingShrinks: true
        asynchronous: true
    }

    // The root's page colour shows through the splash: a second opaque fill inside the gate's clip, under the
    // logo's textures, made a software renderer build shader variants over the first two frames.
    Component {
        id: splashScreen
        Splash { color: "transparent" }
    }

    // The screens are built from their files when first shown, so that the first frame waits for the splash
    // alone. The inner Loader is synchronous: inside the switcher's asynchronous build it is built in the
    // background too, and the switcher still waits for the whole screen before fading it in.
    // One screen across signed out and waiting for the browser, so the form keeps what was typed.
    Component {
        id: loginScreen
        Loader {
            Component.onCompleted: setSource("qrc:/qt/qml/Kestrivel/Auth/LoginScreen.qml", { appState: root.appState })
        }
    }

    Component {
        id: homeScreen
        Loader {
            Component.onCompleted: setSource("qrc:/qt/qml/Kestrivel/Home/HomeScreen.qml", { appState: root.appState })
        }
    }

    ShellLayer {
        id: overlay
        anchors.fill: parent
        blurSource: pages
    }

    // The call overlays, each on a transparent surface, over pages and overlay alike.
    Item {
        id: callLayer
        objectName: "app.callLayer"
        anchors.fill: parent
        visible: root.callLayerShown
        enabled: visible

        Loader {
            anchors.fill: parent
            active: root.callLayerShown
            sourceComponent: Item {
                Loader {
                    anchors.fill: parent
                    Component.onCompleted: setSource("qrc:/qt/qml/Kestrivel/Calls/CallOverlay.qml", { calls: root.appState.calls })
                }
                Loader {
                    anchors.fill: parent
                    Component.onCompleted: setSource("qrc:/qt/qml/Kestrivel/Calls/WaCallOverlay.qml", { waCalls: root.appState.waCalls })
                }
            }
        }
    }
}
