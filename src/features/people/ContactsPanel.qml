import QtQuick
import QtQuick.Controls
import Kestrivel.App
import Kestrivel.Theme
import Kestrivel.Widgets
import Kestrivel.Shell
import Kestrivel.Settings
import Kestrivel.People

// The contacts tab's panel: the title with "Find people", the local filter and the contacts.
Rectangle {
    id: panel

    required property AppState appState

    objectName: "home.contactsPanel"
    Accessible.name: "Contacts"
    color: Brand.panel

    AppStateOperations { id: ops; state: panel.appState }
    ContactsController { id: contacts; state: panel.appState }

    readonly property var newChatPage: ({ source: "qrc:/qt/qml/Kestrivel/People/NewChatDialog.qml",
                                          properties: { appState: panel.appState } })

    function open(personId) {
        ops.openDirect(personId).then(function (error) {
            if (error)
                Shell.showSnack(panel, error);
        });
    }

    PanelTitle {
        id: title
        objectName: "contacts.title"
        x: 16
        y: 8
        width: parent.width - 32
        text: "Contacts"
        IconButton {
            objectName: "contacts.findPeople"
            glyph: "personPlus"
            tip: "Find people"
            onClicked: ops.openPage(panel.newChatPage)
        }
    }

    SearchField {
        id: search
        objectName: "contacts.search"
        anchors.top: title.bottom
        anchors.topMargin: 6
        x: 16
        width: parent.width - 32
        placeholderText: "Search contacts…"
        onTextChanged: contacts.query = text
    }

    Item {
        id: area
        anchors.top: search.bottom
        anchors.topMargin: 10
        anchors.bottom: parent.bottom
        width: parent.width

        ListSkeleton {
            objectName: "contacts.skeleton"
            anchors.fill: parent
            visible: contacts.listState === "skeleton"
        }

        ListView {
            id: list
            objectName: "contacts.list"
            anchors.fill: parent
            visible: contacts.listState === "rows"
            clip: true
            model: contacts.rows
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { }
            delegate: PersonRow {
                screen: "contacts"
                onTapped: panel.open(personId)
            }
        }

        Column {
            objectName: "contacts.empty"
            visible: contacts.listState === "empty"
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 10
            Illustration {
                anchors.horizontalCenter: parent.horizontalCenter
                kind: "contacts"
                size: 150
            }
            Text {
                objectName: "contacts.empty.title"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "No contacts yet"
                color: Brand.fg
                font.family: Brand.fontFamily
                font.pixelSize: 18
                font.weight: Font.Bold
            }
            Text {
                objectName: "contacts.empty.text"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Tap + to find people."
                color: Brand.sub
                font.family: Brand.fontFamily
                font.pixelSize: 14
            }
        }
    }
}
