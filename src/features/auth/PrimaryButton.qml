import QtQuick
import Kestrivel.Theme
import Kestrivel.Widgets

// The full-width accent pill: its label, or a white spinner and the busy label while busy.
Rectangle {
    id: button

    required property string label
    property bool busy: false
    property string busyLabel: ""

    signal pressed()

    implicitHeight: 54
    radius: height / 2
    color: area.pressed ? Qt.darker(Brand.accent, 1.08) : Brand.accent
    Accessible.role: Accessible.Button
    Accessible.name: busy ? (busyLabel.length > 0 ? busyLabel : "Working…") : label
    enabled: !busy

    Text {
        anchors.centerIn: parent
        opacity: button.busy ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: 180 } }
        text: button.label
        textFormat: Text.PlainText
        color: "white"
        font.family: Brand.fontFamily
        font.pixelSize: 16
        font.weight: Font.Bold
    }
    Row {
        anchors.centerIn: parent
        spacing: 10
        opacity: button.busy ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 180 } }
        IosSpinner {
            anchors.verticalCenter: parent.verticalCenter
            color: "white"
            strokeWidth: 2
        }
        Text {
            objectName: button.objectName + ".busyLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: button.busyLabel.length > 0 ? button.busyLabel : "Working…"
            textFormat: Text.PlainText
            color: "white"
            font.family: Brand.fontFamily
            font.pixelSize: 16
            font.weight: Font.Bold
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: button.pressed()
    }
}
