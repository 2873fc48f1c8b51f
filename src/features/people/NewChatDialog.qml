import QtQuick
import QtQuick.Controls
import Kestrivel.App
import Kestrivel.Theme
import Kestrivel.Widgets
import Kestrivel.Shell
import Kestrivel.People

// The new-chat dialog page: a search for people on the service; below two characters the tools and the contacts.
Item {
    id: dialog

    required property AppState appState
    // Set by the page stack: closes this page.
    property var pane: null

    objectName: "newChat"
    Accessible.name: "New chat"

    AppStateOperations { id: ops; state: dialog.appState }
    NewChatController { id: chat; state: dialog.appState }

    function close() {
        if (dialog.pane)
            dialog.pane.closeTop(undefined);
    }
    function open(personId) {
        const host = dialog.pane;
        ops.openDirect(personId).then(function (error) {
            if (error)
                Shell.showSnack(dialog, error);
            else if (host)
                host.closeTop(undefined);
        });
    }

    Rectangle {
        id: card
        objectName: "newChat.card"
        anchors.centerIn: parent
        width: Math.min(440, dialog.width - 32)
        height: Math.min(580, dialog.height - 32)
        radius: 22
        color: Brand.card
        clip: true

        Item {
            id: header
            width: parent.width
            height: 60
            Text {
                objectName: "newChat.title"
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                text: "New chat"
                color: Brand.fg
                font.family: Brand.fontFamily
                font.pixelSize: 20
                font.weight: Font.Bold
            }
            IconButton {
                objectName: "newChat.close"
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                glyph: "close"
                label: "Close"
                onClicked: dialog.close()
            }
        }

        SearchField {
            id: search
            objectName: "newChat.search"
            anchors.top: header.bottom
            x: 16
            width: parent.width - 32
            focus: true
            busy: chat.searching
            placeholderText: "Search by name, username or number…"
            onTextChanged: chat.onChanged(text)
        }

        NewChatActions {
            id: actions
            objectName: "newChat.actions"
            anchors.top: search.bottom
            anchors.topMargin: 12
            x: 16
            width: parent.width - 32
            visible: chat.showTools
            height: visible ? implicitHeight : 0
            appState: dialog.appState
            operations: ops
        }

        ListView {
            id: list
            objectName: "newChat.list"
            anchors.top: actions.bottom
            anchors.topMargin: 8
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 8
            width: parent.width
            clip: true
            model: chat.showTools ? dialog.appState.account.contacts : chat.results
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { }
            delegate: PersonRow {
                screen: "newChat"
                onTapped: dialog.open(personId)
            }
        }

        Text {
            objectName: "newChat.empty"
            visible: list.count === 0
            anchors.centerIn: list
            width: list.width - 40
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: chat.emptyText
            color: Brand.sub
            font.family: Brand.fontFamily
            font.pixelSize: 15
        }
    }

    // Once the page stack has put the page in the window.
    Component.onCompleted: Qt.callLater(search.forceActiveFocus)
}
