import QtQuick
import Kestrivel.Home
import QtQuick.Controls
import Kestrivel.App
import Kestrivel.Theme
import Kestrivel.Widgets
import Kestrivel.Shell

// The chats tab's panel: channel switcher and buttons, search, the WhatsApp banner, the stories row, the filter
// chips and the conversation rows of the channel shown.
Item {
    id: sidebar

    required property AppState appState

    readonly property bool wa: appState.navigation.isWa
    readonly property color accent: UiFlags.whatsAppAccent ? "#1DA851" : "#E81235"
    readonly property string displayName: appState.sessionState.displayName
    readonly property string listState: HomeRules.listState(
        (wa ? appState.store.waError : appState.store.convError).length > 0,
        wa ? appState.store.waLoading : appState.store.convLoading,
        appState.store.conversations.count, appState.store.visibleConversations.count)

    objectName: "sidebar"
    Accessible.name: "Chats"

    AppStateOperations { id: ops; state: sidebar.appState }
    ChannelSwitch { id: channelSwitch; objectName: "sidebar.channelSwitch"; state: sidebar.appState; context: sidebar }

    // A new panel starts with no search; the model's search is the panel's.
    Component.onCompleted: appState.store.visibleConversations.query = ""
    Component.onDestruction: appState.store.visibleConversations.query = ""

    Column {
        id: top
        width: parent.width
        topPadding: 14
        spacing: 10

        // Header: the channel switcher, and the QR and menu buttons.
        Item {
            width: parent.width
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
                        subtitle: sidebar.displayName
                        leading: "qrc:/qt/qml/Kestrivel/Home/images/logo_round.png"
                        selected: !sidebar.wa
                    },
                    GlassMenuEntry {
                        value: Navigation.WhatsApp
                        label: "WhatsApp"
                        subtitle: "WhatsApp chats"
                        leading: "qrc:/qt/qml/Kestrivel/Widgets/images/whatsapp_logo.png"
                        selected: sidebar.wa
                    }
                ]
                onSelected: value => channelSwitch.choose(value)

                Image {
                    id: logo
                    anchors.verticalCenter: parent.verticalCenter
                    objectName: "sidebar.channel.logo"
                    width: 40
                    height: 40
                    sourceSize: Qt.size(80, 80)
                    source: sidebar.wa ? "qrc:/qt/qml/Kestrivel/Widgets/images/whatsapp_logo.png"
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
                            text: sidebar.wa ? "whatsapp" : "kestrivel"
                            textFormat: Text.PlainText
                            color: sidebar.wa ? "#1FA855" : sidebar.accent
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
                        text: sidebar.displayName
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
                        onClicked: sidebar.openMyQr()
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
                    onOpening: openedOnWa = sidebar.wa
                    entries: [
                        GlassMenuEntry { value: "new"; label: "New chat"; icon: HomeRules.glyphIcon("pen") },
                        GlassMenuEntry { value: "qr"; label: "Share my QR"; icon: HomeRules.glyphIcon("qr") },
                        GlassMenuEntry { value: "refresh"; label: "Refresh"; icon: HomeRules.glyphIcon("refresh") },
                        GlassMenuEntry { value: "settings"; label: "Settings"; icon: HomeRules.glyphIcon("settings") }
                    ]
                    onSelected: value => {
                        if (value === "new")
                            ops.openPage(sidebar.newChatPage);
                        else if (value === "qr")
                            sidebar.openMyQr();
                        else if (value === "refresh") {
                            if (openedOnWa)
                                ops.loadWaConversations(false);
                            else
                                ops.loadConversations(false);
                        } else if (value === "settings")
                            sidebar.appState.navigation.setTab(Navigation.Settings);
                    }

                    Glyph { anchors.centerIn: parent; name: "more"; size: 18; color: Brand.fg; filled: true }
                }
            }
        }

        // Search field.
        Rectangle {
            x: 16
            width: parent.width - 32
            height: 40
            radius: 20
            color: Brand.field
            border.width: search.activeFocus ? 1.5 : 0
            border.color: sidebar.accent

            Glyph {
                id: magnifier
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: 17
                color: Brand.sub
            }
            TextInput {
                id: search
                objectName: "sidebar.search"
                Accessible.name: "Search chats or contacts…"
                cursorDelegate: Caret {}
                anchors.left: magnifier.right
                anchors.leftMargin: 8
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                clip: true
                color: Brand.fg
                font.family: Brand.fontFamily
                font.pixelSize: 14
                selectByMouse: true
                onTextChanged: sidebar.appState.store.visibleConversations.query = text
                Text {
                    anchors.fill: parent
                    visible: search.text.length === 0
                    text: "Search chats or contacts…"
                    textFormat: Text.PlainText
                    color: Brand.sub
                    font: search.font
                    elide: Text.ElideRight
                }
            }
        }

        // The WhatsApp account is linked but not connected.
        Rectangle {
            objectName: "sidebar.waBanner"
            Accessible.name: "WhatsApp is not connected. Tap to connect."
            Accessible.role: Accessible.Button
            visible: sidebar.wa && sidebar.appState.account.waOnline === false
            x: 16
            width: parent.width - 32
            height: visible ? 46 : 0
            radius: 14
            color: "#FDECEC"
            scale: bannerArea.pressed ? 0.97 : 1
            Row {
                anchors.verticalCenter: parent.verticalCenter
                x: 12
                spacing: 10
                Glyph { anchors.verticalCenter: parent.verticalCenter; name: "link"; size: 18; color: "#DC2626" }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: sidebar.width - 32 - 12 - 18 - 10 - 40
                    text: "WhatsApp is not connected. Tap to connect."
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    color: "#991B1B"
                    font.family: Brand.fontFamily
                    font.pixelSize: 13
                    font.weight: Font.Bold
                }
            }
            Glyph {
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron"
                size: 16
                color: "#991B1B"
            }
            MouseArea {
                id: bannerArea
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: ops.openPage(waConnectPage)
            }
        }

        StoriesRow {
            appState: sidebar.appState
            width: parent.width
        }

        FilterChips {
            appState: sidebar.appState
            width: parent.width
        }
    }

    // The list area: the error box, the loading rows, the conversation rows or the empty text.
    Item {
        id: area
        anchors.top: top.bottom
        anchors.topMargin: 6
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Column {
            objectName: "sidebar.error"
            visible: sidebar.listState === "error"
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 12
            Text {
                objectName: "sidebar.error.text"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: sidebar.wa ? sidebar.appState.store.waError : sidebar.appState.store.convError
                textFormat: Text.PlainText
                color: Brand.sub
                font.family: Brand.fontFamily
                font.pixelSize: 14
            }
            Rectangle {
                objectName: "sidebar.retry"
                Accessible.name: "Try again"
                Accessible.role: Accessible.Button
                anchors.horizontalCenter: parent.horizontalCenter
                width: retryLabel.implicitWidth + 36
                height: 40
                radius: 20
                color: Qt.rgba(sidebar.accent.r, sidebar.accent.g, sidebar.accent.b, 0.12)
                Text {
                    id: retryLabel
                    anchors.centerIn: parent
                    text: "Try again"
                    textFormat: Text.PlainText
                    color: sidebar.accent
                    font.family: Brand.fontFamily
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: sidebar.wa ? ops.loadWaConversations(false) : ops.loadConversations(false)
                }
            }
        }

        Loader {
            objectName: "sidebar.loading"
            anchors.fill: parent
            active: sidebar.listState === "loading"
            visible: active
            sourceComponent: ChatListLoading { whatsApp: sidebar.wa }
        }

        ListView {
            id: list
            objectName: "sidebar.list"
            Accessible.name: "Conversations"
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            visible: sidebar.listState === "rows"
            clip: true
            spacing: 2
            boundsBehavior: Flickable.StopAtBounds
            model: sidebar.appState.store.visibleConversations
            delegate: ChatTile {
                width: list.width
                appState: sidebar.appState
                accent: sidebar.accent
                onMenuRequested: (convId, pinned, muted, point) => sidebar.openRowMenu(convId, pinned, muted, point)
            }
        }

        Text {
            objectName: "sidebar.empty"
            Accessible.name: text
            visible: sidebar.listState === "empty"
            anchors.centerIn: parent
            width: parent.width - 48
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: HomeRules.emptyText(sidebar.appState.store.visibleConversations.query, sidebar.appState.navigation.filter, sidebar.wa)
            textFormat: Text.PlainText
            color: Brand.sub
            font.family: Brand.fontFamily
            font.pixelSize: 14
        }
    }

    // The row menu at the pointer, for the conversation it was opened on.
    function openRowMenu(convId, pinned, muted, point) {
        Shell.showGlassMenuAt(sidebar, point.x, point.y, HomeRules.rowMenu(pinned, muted)).then(function (value) {
            if (value === "pin")
                ops.pinChat(convId);
            else if (value === "mute")
                ops.muteChat(convId);
            else if (value === "delete")
                ops.deleteChat(convId);
        });
    }

    function openMyQr() {
        ops.openPage(myQrPage);
    }

    // The pages pushed from the list; the linking page is still a placeholder.
    readonly property url placeholderPage: Qt.resolvedUrl("PanelPlaceholder.qml")
    readonly property var newChatPage: ({ source: "qrc:/qt/qml/Kestrivel/People/NewChatDialog.qml", properties: { appState: sidebar.appState } })
    readonly property var myQrPage: ({ source: "qrc:/qt/qml/Kestrivel/People/MyQrDialog.qml", properties: { appState: sidebar.appState } })
    readonly property var waConnectPage: ({ source: "qrc:/qt/qml/Kestrivel/WhatsApp/WaConnectPage.qml",
                                            properties: { appState: sidebar.appState } })
}
