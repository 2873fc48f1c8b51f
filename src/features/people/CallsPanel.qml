import QtQuick
import QtQuick.Controls
import Kestrivel.App
import Kestrivel.Theme
import Kestrivel.Widgets
import Kestrivel.Shell
import Kestrivel.Settings
import Kestrivel.People

// The calls tab's panel: the title with its refresh button, the note and the call history with call-back buttons.
Rectangle {
    id: panel

    required property AppState appState
    readonly property var history: appState.account.callHistory
    readonly property string listState: PeopleRules.listState(appState.account.callsLoading, history.count, history.count)

    objectName: "home.callsPanel"
    Accessible.name: "Calls"
    color: Brand.panel

    AppStateOperations { id: ops; state: panel.appState }
    CallOperations { id: callOps; controller: panel.appState.calls }

    function report(error) {
        if (error)
            Shell.showSnack(panel, error);
    }
    function callBack(avatar, name, peerId) {
        callOps.start(avatar || "", name, peerId, 0).then(panel.report);
    }
    function open(peerId) {
        ops.openDirect(peerId).then(panel.report);
    }

    Component.onCompleted: ops.loadCalls()

    PanelTitle {
        id: title
        objectName: "calls.title"
        x: 16
        y: 8
        width: parent.width - 32
        text: "Calls"
        IconButton {
            objectName: "calls.refresh"
            glyph: "refresh"
            label: "Refresh"
            onClicked: ops.loadCalls()
        }
    }

    Rectangle {
        id: note
        objectName: "calls.note"
        anchors.top: title.bottom
        anchors.topMargin: 6
        x: 16
        width: parent.width - 32
        height: noteText.implicitHeight + 24
        radius: 14
        color: "#EAF4FF"
        Glyph {
            id: noteGlyph
            outlines: "people"
            x: 12
            y: 12
            name: "info"
            size: 20
            color: "#1D9BF0"
        }
        Text {
            id: noteText
            anchors.left: noteGlyph.right
            anchors.leftMargin: 10
            anchors.right: parent.right
            anchors.rightMargin: 12
            y: 12
            text: "Your call history. Tap the phone icon to call from this PC (voice calls)."
            wrapMode: Text.WordWrap
            color: "#1E4E79"
            font.family: Brand.fontFamily
            font.pixelSize: 13
        }
    }

    Item {
        anchors.top: note.bottom
        anchors.topMargin: 10
        anchors.bottom: parent.bottom
        width: parent.width

        ListSkeleton {
            objectName: "calls.skeleton"
            anchors.fill: parent
            visible: panel.listState === "skeleton"
        }

        ListView {
            objectName: "calls.list"
            anchors.fill: parent
            visible: panel.listState === "rows"
            clip: true
            model: panel.history
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { }
            delegate: CallRow {
                onCallTapped: panel.callBack(peerAvatar, peerName, peerId)
                onTapped: panel.open(peerId)
            }
        }

        Column {
            objectName: "calls.empty"
            visible: panel.listState === "empty"
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 10
            Illustration {
                anchors.horizontalCenter: parent.horizontalCenter
                kind: "calls"
                size: 150
            }
            Text {
                objectName: "calls.empty.title"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "No calls yet"
                color: Brand.fg
                font.family: Brand.fontFamily
                font.pixelSize: 18
                font.weight: Font.Bold
            }
            Text {
                objectName: "calls.empty.text"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Your call history shows up here."
                color: Brand.sub
                font.family: Brand.fontFamily
                font.pixelSize: 14
            }
        }
    }
}
