import QtQuick
import Kestrivel.Theme
import Kestrivel.Widgets

// One person: photo with the online dot, the name with the verified seal, then "@user name" or the phone number.
// The whole row is the tap target.
Rectangle {
    id: row

    required property int personId
    required property string displayName
    required property var avatar
    required property bool online
    required property bool verified
    required property string subtitle
    // The screen the row belongs to, for its object name.
    property string screen: "people"
    signal tapped()

    objectName: screen + ".person." + personId
    Accessible.role: Accessible.Button
    Accessible.name: displayName

    width: ListView.view ? ListView.view.width : 320
    height: 64
    color: area.containsMouse ? Brand.field : "transparent"
    Behavior on color { ColorAnimation { duration: 140 } }

    Avatar {
        id: photo
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        size: 46
        name: row.displayName
        photoUrl: row.avatar || ""
        dotColor: row.online ? Brand.online : "transparent"
        ringColor: area.containsMouse ? Brand.field : Brand.panel
    }

    Column {
        anchors.left: photo.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Row {
            width: parent.width
            spacing: 4
            Text {
                id: name
                objectName: row.objectName + ".name"
                width: Math.min(implicitWidth, parent.width - (seal.visible ? seal.width + 4 : 0))
                text: row.displayName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Brand.fg
                font.family: Brand.fontFamily
                font.pixelSize: 16
                font.weight: Font.Bold
            }
            Glyph {
                id: seal
                outlines: "people"
                objectName: row.objectName + ".verified"
                visible: row.verified
                anchors.verticalCenter: name.verticalCenter
                name: "sealBody"
                size: 16
                color: "#1D9BF0"
                filled: true
                stroke: 1
                Glyph { outlines: "people"; name: "check"; size: 16; color: "white"; stroke: 2.4 }
            }
        }
        Text {
            objectName: row.objectName + ".subtitle"
            width: parent.width
            text: row.subtitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Brand.sub
            font.family: Brand.fontFamily
            font.pixelSize: 14
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.tapped()
    }
}
