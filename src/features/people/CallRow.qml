import QtQuick
import Kestrivel.Theme
import Kestrivel.Widgets

// One call of the history: the peer, the direction glyph with kind, time and duration, and the call-back button.
Rectangle {
    id: row

    required property int index
    required property int peerId
    required property string peerName
    required property var peerAvatar
    required property bool missed
    required property string when
    required property string kindText
    required property string durationText
    required property string direction
    signal tapped()
    signal callTapped()

    readonly property color red: Brand.danger

    objectName: "calls.row." + index
    Accessible.role: Accessible.Button
    Accessible.name: peerName

    width: ListView.view ? ListView.view.width : 320
    height: 64
    color: area.containsMouse ? Brand.field : "transparent"
    Behavior on color { ColorAnimation { duration: 140 } }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.tapped()
    }

    Avatar {
        id: photo
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        size: 46
        name: row.peerName
        photoUrl: row.peerAvatar || ""
        ringColor: area.containsMouse ? Brand.field : Brand.panel
    }

    Column {
        anchors.left: photo.right
        anchors.leftMargin: 12
        anchors.right: call.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            objectName: row.objectName + ".name"
            width: parent.width
            text: row.peerName
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: row.missed ? row.red : Brand.fg
            font.family: Brand.fontFamily
            font.pixelSize: 16
            font.weight: Font.Bold
        }
        Row {
            width: parent.width
            spacing: 4
            Glyph {
                outlines: "people"
                objectName: row.objectName + ".direction"
                anchors.verticalCenter: parent.verticalCenter
                name: row.direction
                size: 16
                color: row.direction === "missed" ? row.red : row.direction === "outgoing" ? Brand.sub : Brand.online
            }
            Text {
                objectName: row.objectName + ".detail"
                width: parent.width - 20
                text: row.kindText + " · " + row.when + row.durationText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Brand.sub
                font.family: Brand.fontFamily
                font.pixelSize: 14
            }
        }
    }

    IconButton {
        id: call
        objectName: row.objectName + ".call"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        glyph: "phone"
        filled: true
        color: Brand.accent
        hoverColor: Brand.accent
        tip: "Call"
        onClicked: row.callTapped()
    }
}
