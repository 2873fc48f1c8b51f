import QtQuick
import Qt5Compat.GraphicalEffects
import Kestrivel.App
import Kestrivel.Theme
import Kestrivel.Auth

// The sign-in card: the form, or the browser-wait view while the browser sign-in runs. It rises into view once;
// its content cross-fades and its height follows whenever the view or the form's step changes.
Item {
    id: card

    required property AppState appState
    required property LoginFormController form
    required property AppStateOperations ops

    readonly property bool waitingBrowser: appState.sessionState.stage === SessionState.WaitingBrowser
    readonly property real padding: 32

    signal linkPageWanted(bool code)

    function focusCode() { form_.focusCode() }

    implicitHeight: surface.height

    RectangularGlow {
        anchors.fill: surface
        anchors.topMargin: 10
        glowRadius: 26
        spread: 0
        cornerRadius: 28 + glowRadius
        color: Qt.rgba(0, 0, 0, 0.06)
    }

    Rectangle {
        id: surface
        objectName: "login.card"
        width: parent.width
        height: (card.waitingBrowser ? wait.implicitHeight : form_.implicitHeight) + 2 * card.padding
        radius: 28
        color: Brand.card
        border.width: 1
        border.color: Brand.light.divider
        clip: true
        Behavior on height { NumberAnimation { duration: 280; easing.type: Easing.OutCubic } }

        Item {
            x: card.padding
            y: card.padding
            width: parent.width - 2 * card.padding
            height: form_.implicitHeight
            visible: opacity > 0
            opacity: card.waitingBrowser ? 0 : 1
            Behavior on opacity { NumberAnimation { duration: 280 } }

            LoginForm {
                id: form_
                width: parent.width
                appState: card.appState
                form: card.form
                ops: card.ops
                onLinkPageWanted: function (code) { card.linkPageWanted(code) }
            }
        }

        Waiting {
            id: wait
            objectName: "login.waiting"
            x: card.padding
            y: card.padding
            width: parent.width - 2 * card.padding
            form: card.form
            ops: card.ops
            visible: opacity > 0
            opacity: card.waitingBrowser ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 280 } }
        }
    }

    // The step change fades the new step in.
    NumberAnimation {
        id: stepFade
        target: form_
        property: "opacity"
        from: 0
        to: 1
        duration: 280
    }
    Connections {
        target: card.form
        function onCodeSentChanged() {
            if (!card.waitingBrowser)
                stepFade.restart();
        }
    }
}
