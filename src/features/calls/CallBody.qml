import QtQuick
import Qt5Compat.GraphicalEffects
import Kestrivel.App
import Kestrivel.Shell
import Kestrivel.Theme
import Kestrivel.Calls

// A call's card, top to bottom: the header, the pulsing avatar, the name, an optional number line, the status
// line and the two buttons, on a diagonal gradient. Both kinds of call draw theirs with it.
Item {
    id: card

    // "callOverlay" or "waCallOverlay": the first part of every objectName.
    property string prefix
    property bool whatsApp: false
    property string header
    property string name
    property string photoUrl
    property bool rings: false
    property string numberLine
    property string status
    property color statusColor
    // "answer" (Decline, Accept) or "talk" (Mute, End).
    property string buttons
    property bool muted: false
    property color topColor
    property color bottomColor
    property real radius: 28

    signal accept()
    signal decline()
    signal toggleMute()
    signal hangup()

    objectName: prefix + ".card"
    Accessible.role: Accessible.Dialog
    Accessible.name: header
    implicitWidth: 330
    implicitHeight: column.implicitHeight + 56

    Rectangle {
        id: shape
        anchors.fill: parent
        radius: card.radius
        visible: false
    }
    LinearGradient {
        anchors.fill: parent
        source: shape
        start: Qt.point(0, 0)
        end: Qt.point(width, height)
        gradient: Gradient {
            GradientStop { position: 0; color: card.topColor }
            GradientStop { position: 1; color: card.bottomColor }
        }
    }

    Column {
        id: column
        y: 28
        width: parent.width
        spacing: 0

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            Loader {
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: card.whatsApp ? waLogo : brandLogo
            }
            Text {
                objectName: card.prefix + ".header"
                anchors.verticalCenter: parent.verticalCenter
                text: card.header
                textFormat: Text.PlainText
                color: Qt.rgba(1, 1, 1, 0.85)
                font.family: Brand.fontFamily
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
        }

        Item { width: 1; height: 14 }

        Pulse {
            objectName: card.prefix + ".pulse"
            anchors.horizontalCenter: parent.horizontalCenter
            rings: card.rings
            name: card.name
            photoUrl: card.photoUrl
        }

        Item { width: 1; height: 8 }

        Text {
            objectName: card.prefix + ".name"
            x: 24
            width: parent.width - 48
            horizontalAlignment: Text.AlignHCenter
            text: card.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: "#FFFFFF"
            font.family: Brand.fontFamily
            font.pixelSize: 22
            font.weight: Font.Bold
        }

        Text {
            objectName: card.prefix + ".number"
            visible: card.numberLine !== ""
            x: 24
            width: parent.width - 48
            topPadding: 2
            horizontalAlignment: Text.AlignHCenter
            text: card.numberLine
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Qt.rgba(1, 1, 1, 0.7)
            font.family: Brand.fontFamily
            font.pixelSize: 13
        }

        Text {
            objectName: card.prefix + ".status"
            x: 24
            width: parent.width - 48
            topPadding: 6
            horizontalAlignment: Text.AlignHCenter
            text: card.status
            textFormat: Text.PlainText
            color: card.statusColor
            font.family: Brand.fontFamily
            font.pixelSize: 14
        }

        Item { width: 1; height: 26 }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Math.max(24, card.width / 2 - 110)

            RoundBtn {
                objectName: card.buttons === "answer" ? card.prefix + ".decline" : card.prefix + ".mute"
                glyph: card.buttons === "answer" ? "phoneDown" : (card.muted ? "micOff" : "mic")
                fill: card.buttons === "answer" ? Brand.danger : (card.muted ? "#FFFFFF" : Qt.rgba(1, 1, 1, 0.24))
                glyphColor: card.buttons !== "answer" && card.muted ? Qt.rgba(0, 0, 0, 0.87) : "#FFFFFF"
                label: card.buttons === "answer" ? "Decline" : CallRules.muteLabel(card.muted)
                onTapped: card.buttons === "answer" ? card.decline() : card.toggleMute()
            }
            RoundBtn {
                objectName: card.buttons === "answer" ? card.prefix + ".accept" : card.prefix + ".end"
                glyph: card.buttons === "answer" ? "phone" : "phoneDown"
                fill: card.buttons === "answer" ? Brand.online : Brand.danger
                label: card.buttons === "answer" ? "Accept" : "End"
                onTapped: card.buttons === "answer" ? card.accept() : card.hangup()
            }
        }
    }

    Component {
        id: brandLogo
        BrandLogo { size: 22; glow: false }
    }
    Component {
        id: waLogo
        Image {
            width: 22
            height: 22
            sourceSize: Qt.size(44, 44)
            source: "qrc:/qt/qml/Kestrivel/Widgets/images/whatsapp_logo.png"
            fillMode: Image.PreserveAspectFit
        }
    }
}
