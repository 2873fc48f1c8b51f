import QtQuick
import QtQuick.Shapes
import Kestrivel.App
import Kestrivel.Theme
import Kestrivel.Widgets
import Kestrivel.Shell
import Kestrivel.People

// "Share my QR": the user's profile link as a QR code on the brand's red card, with a button that copies it.
// Reads the signed-in user once, when it is built.
Item {
    id: dialog

    required property AppState appState
    property var pane: null

    property var me: ({})
    readonly property string username: me.username || ""
    readonly property bool ready: username !== ""
    readonly property string link: ready ? PeopleRules.profileLink(appState.webHost, username) : ""

    objectName: "myQr"
    Accessible.name: "Share my QR"

    Component.onCompleted: me = appState.sessionState.me

    NewChatTools { id: tools }

    Shape {
        id: card
        objectName: "myQr.card"
        anchors.centerIn: parent
        width: 360
        height: content.implicitHeight + 40
        antialiasing: true
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0; y1: 0; x2: card.width; y2: card.height
                GradientStop { position: 0; color: Brand.accentLight }
                GradientStop { position: 1; color: "#C90F2D" }
            }
            startX: 24; startY: 0
            PathLine { x: card.width - 24; y: 0 }
            PathArc { x: card.width; y: 24; radiusX: 24; radiusY: 24 }
            PathLine { x: card.width; y: card.height - 24 }
            PathArc { x: card.width - 24; y: card.height; radiusX: 24; radiusY: 24 }
            PathLine { x: 24; y: card.height }
            PathArc { x: 0; y: card.height - 24; radiusX: 24; radiusY: 24 }
            PathLine { x: 0; y: 24 }
            PathArc { x: 24; y: 0; radiusX: 24; radiusY: 24 }
        }

        Column {
            id: content
            x: 20
            y: 20
            width: parent.width - 40
            spacing: 14

            Item {
                width: parent.width
                height: 40
                BrandLogo {
                    id: logo
                    anchors.verticalCenter: parent.verticalCenter
                    size: 34
                    glow: false
                }
                Text {
                    anchors.left: logo.right
                    anchors.leftMargin: 10
                    anchors.right: close.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Share my QR"
                    elide: Text.ElideRight
                    color: "white"
                    font.family: Brand.fontFamily
                    font.pixelSize: 18
                    font.weight: Font.Bold
                }
                IconButton {
                    id: close
                    objectName: "myQr.close"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: "close"
                    label: "Close"
                    color: "white"
                    hoverColor: "white"
                    onClicked: if (dialog.pane) dialog.pane.closeTop(undefined)
                }
            }

            Rectangle {
                objectName: "myQr.box"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 244
                height: 244
                radius: 18
                color: "white"
                // The drawing is 220 square with a quiet margin of 10 around the symbol.
                QrCode {
                    objectName: "myQr.code"
                    visible: dialog.ready
                    anchors.centerIn: parent
                    width: 200
                    height: 200
                    text: dialog.link
                    level: QrCode.Low
                    margin: 0
                    color: Brand.fg
                    background: "transparent"
                }
                Text {
                    objectName: "myQr.notReady"
                    visible: !dialog.ready
                    anchors.centerIn: parent
                    width: 220
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: "Account info is not ready yet"
                    color: Brand.sub
                    font.family: Brand.fontFamily
                    font.pixelSize: 14
                }
            }

            Text {
                objectName: "myQr.name"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: dialog.me.displayName || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "white"
                font.family: Brand.fontFamily
                font.pixelSize: 20
                font.weight: Font.Bold
            }
            Text {
                objectName: "myQr.handle"
                visible: dialog.ready
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "@" + dialog.username.trim()
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Qt.rgba(1, 1, 1, 0.85)
                font.family: Brand.fontFamily
                font.pixelSize: 15
            }

            Rectangle {
                objectName: "myQr.copy"
                Accessible.role: Accessible.Button
                Accessible.name: "Copy link"
                enabled: dialog.ready
                width: parent.width
                height: 48
                radius: 14
                color: "white"
                opacity: enabled ? 1 : 0.6
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    Glyph {
                        outlines: "people"
                        anchors.verticalCenter: parent.verticalCenter
                        name: "link"
                        size: 20
                        color: Brand.accent
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Copy link"
                        color: Brand.accent
                        font.family: Brand.fontFamily
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: parent.enabled
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        tools.copy(dialog.link);
                        Shell.showSnack(dialog, "Link copied", { duration: 4000 });
                    }
                }
            }
        }
    }
}
