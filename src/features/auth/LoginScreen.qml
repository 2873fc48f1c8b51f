import QtQuick
import QtQuick.Controls
import Kestrivel.App
import Kestrivel.Theme
import Kestrivel.Shell
import Kestrivel.Auth

// The sign-in screen: at 900 and wider the brand panel beside the card (5 : 6), narrower the card alone.
Rectangle {
    id: screen

    required property AppState appState

    readonly property bool wide: width >= 900

    objectName: "login"
    color: Brand.light.pageBackground

    AppStateOperations { id: ops; state: screen.appState }

    LoginFormController {
        id: form
        state: screen.appState
        onCodeFocusRequested: card.focusCode()
    }

    // The link page goes on the application's page stack, over this screen.
    function openLinkPage(code) {
        const pages = Shell.blurSource(screen);
        if (pages)
            pages.push("qrc:/qt/qml/Kestrivel/Auth/LinkLoginPage.qml", { appState: screen.appState, startOnCode: code });
    }

    BrandPanel {
        id: panel
        objectName: "login.brandPanel"
        visible: screen.wide
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: screen.wide ? Math.round(screen.width * 5 / 11) : 0
    }

    Flickable {
        id: scroller
        objectName: "login.scroll"
        anchors.left: panel.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: Math.max(height, cardBox.height + 56)
        boundsBehavior: Flickable.DragAndOvershootBounds
        clip: true

        Item {
            id: cardBox
            width: Math.min(440, scroller.width - 56)
            height: card.implicitHeight
            x: (scroller.width - width) / 2
            y: Math.max(28, (scroller.height - height) / 2) + rise
            opacity: 0
            property real rise: 20

            FormCard {
                id: card
                width: parent.width
                appState: screen.appState
                form: form
                ops: ops
                onLinkPageWanted: function (code) { screen.openLinkPage(code) }
            }

            ParallelAnimation {
                running: true
                NumberAnimation { target: cardBox; property: "opacity"; from: 0; to: 1; duration: 600; easing.type: Easing.OutCubic }
                NumberAnimation { target: cardBox; property: "rise"; from: 20; to: 0; duration: 600; easing.type: Easing.OutCubic }
            }
        }
    }
}
