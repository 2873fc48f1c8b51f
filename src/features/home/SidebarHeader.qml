import QtQuick
import Kestrivel.Home
import Kestrivel.App
import Kestrivel.Theme
import Kestrivel.Shell
import Kestrivel.Widgets

// The chats panel's header: the channel switcher with the user's name, and the QR and menu buttons.
Item {
    id: header

    required property AppState appState
    // The panel's operations and channel switch.
    required property AppStateOperations operations
    required property SidebarController controller
    required property ChannelSwitch channelSwitch
    required property color accent

    readonly property bool wa: appState.navigation.isWa
    readonly property string displayName: appState.sessionState.displayName

    height: 52

    GlassMenuButton {
        id: switcher
        objectName: "sidebar.channel"
        x: 16
        width: Math.min(252, parent.width - 120)
        height: parent.height
        tooltip: "Switch"
        entries: [
            GlassMenuEntry {
                value: Navigation.Kestrivel
                label: "Kestrivel"
                subtitle: header.displayName
                leading: "qrc:/qt/qml/Kestrivel/Home/images/logo_round.png"
                selected: !header.wa
            },
            GlassMenuEntry {
                value: Navigation.WhatsApp
                label: "WhatsApp"
                subtitle: "WhatsApp chats"
                leading: "qrc:/qt/qml/Kestrivel/Widgets/images/whatsapp_logo.png"
                selected: header.wa
            }
        ]
        onSelected: value => header.channelSwitch.choose(value)

        Image {
            id: logo
            anchors.verticalCenter: parent.verticalCenter
            objectName: "sidebar.channel.logo"
            width: 40
            height: 40
            sourceSize: Qt.size(80, 80)
            source: header.wa ? "qrc:/qt/qml/Kestrivel/Widgets/images/whatsapp_logo.png"
                               : "qrc:/qt/qml/Kestrivel/Home/images/logo_round.png"
        }
        Column {
            anchors.left: logo.right
            anchors.leftMargin: 10
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            Row {
                spacing: 4
                Text {
                    objectName: "sidebar.channel.title"
                    text: header.wa ? "whatsapp" : "kestrivel"
                    textFormat: Text.PlainText
                    color: header.wa ? "#1FA855" : header.accent
                    font.family: Brand.fontFamily
                    font.pixelSize: 22
                    font.weight: Font.Black
                }
                Glyph {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "down"
                    size: 16
                    color: Brand.sub
                }
            }
            Text {
                width: parent.width
                text: header.displayName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Brand.sub
                font.family: Brand.fontFamily
                font.pixelSize: 13
            }
        }
    }

    Rectangle {
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 84
        height: 38
        radius: 19
        color: Brand.field

        Item {
            objectName: "sidebar.myQr"
            Accessible.name: "My QR"
            Accessible.role: Accessible.Button
            width: 41
            height: parent.height
            Glyph { anchors.centerIn: parent; name: "qr"; size: 18; color: Brand.fg }
            MouseArea {
                id: qrArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: header.openMyQr()
            }
            HoverTip { text: "My QR" }
        }
        Rectangle {
            x: 41
            anchors.verticalCenter: parent.verticalCenter
            width: 1
            height: 18
            color: "#D1D5DB"
        }
        GlassMenuButton {
            id: menuButton
            objectName: "sidebar.menu"
            x: 42
            width: 42
            height: parent.height
            tooltip: "Menu"
            alignRight: true
            // Refresh reloads the channel shown when the menu opened.
            property bool openedOnWa: false
            onOpening: openedOnWa = header.wa
            entries: [
                GlassMenuEntry { value: "new"; label: "New chat"; icon: HomeRules.glyphIcon("pen") },
                GlassMenuEntry { value: "qr"; label: "Share my QR"; icon: HomeRules.glyphIcon("qr") },
                GlassMenuEntry { value: "refresh"; label: "Refresh"; icon: HomeRules.glyphIcon("refresh") },
                GlassMenuEntry { value: "settings"; label: "Settings"; icon: HomeRules.glyphIcon("settings") }
            ]
            onSelected: value => header.controller.chooseMenu(value, openedOnWa)

            Glyph { anchors.centerIn: parent; name: "more"; size: 18; color: Brand.fg; filled: true }
        }
    }

    Connections {
        target: header.controller
        function onNewChatAsked() { header.operations.openPage(header.newChatPage); }
        function onMyQrAsked() { header.openMyQr(); }
    }

    function openMyQr() {
        header.operations.openPage(myQrPage);
    }

    readonly property var newChatPage: ({ source: "qrc:/qt/qml/Kestrivel/People/NewChatDialog.qml", properties: { appState: header.appState } })
    readonly property var myQrPage: ({ source: "qrc:/qt/qml/Kestrivel/People/MyQrDialog.qml", properties: { appState: header.appState } })
}
