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
    readonly property color accent: Brand.accentFor(UiFlags.whatsAppAccent)
    readonly property string listState: HomeRules.listState(
        (wa ? appState.store.waError : appState.store.convError).length > 0,
        wa ? appState.store.waLoading : appState.store.convLoading,
        appState.store.conversations.count, appState.store.visibleConversations.count)

    objectName: "sidebar"
    Accessible.name: "Chats"

    AppStateOperations { id: ops; state: sidebar.appState }
    ChannelSwitch { id: switchControl; objectName: "sidebar.channelSwitch"; state: sidebar.appState; context: sidebar }
    SidebarController { id: ctl; state: sidebar.appState }

    // A new panel starts with no search; the model's search is the panel's.
    Component.onCompleted: appState.store.visibleConversations.query = ""
    Component.onDestruction: appState.store.visibleConversations.query = ""

    Column {
        id: top
        width: parent.width
        topPadding: 14
        spacing: 10

        SidebarHeader {
            width: parent.width
            appState: sidebar.appState
            operations: ops
            controller: ctl
            channelSwitch: switchControl
            accent: sidebar.accent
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
                operations: ops
                accent: sidebar.accent
                onMenuRequested: (convId, pinned, muted, point) => sidebar.openRowMenu(convId, pinned, muted, point)
            }
        }

        // Rows that stand still are shown from a picture kept of them.
        Stillness {
            id: rowsCalm
            objectName: "sidebar.calm"
            watched: list
        }
        StillPicture {
            objectName: "sidebar.stillPicture"
            source: list
            still: rowsCalm.still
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
            if (value !== undefined)
                ctl.chooseRow(convId, value);
        });
    }

    // The linking page, pushed from the banner.
    readonly property var waConnectPage: ({ source: "qrc:/qt/qml/Kestrivel/WhatsApp/WaConnectPage.qml",
                                            properties: { appState: sidebar.appState } })
}
