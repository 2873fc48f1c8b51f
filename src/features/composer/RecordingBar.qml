import QtQuick
import Kestrivel.Widgets
import Kestrivel.Composer
import Kestrivel.Shell
import Kestrivel.Theme

// In the composer's place while a voice note is recorded: cancel, the blinking dot, the time, the line, and the
// button that sends.
Item {
    id: bar

    property color accent
    property string timeText

    signal cancelRequested()
    signal sendRequested()

    Item {
        id: cancel
        objectName: "composer.cancel"
        Accessible.role: Accessible.Button
        Accessible.name: "Cancel"
        x: 8
        width: 40
        height: parent.height
        Glyph { outlines: "composer"; size: 22; anchors.centerIn: parent; name: "bin"; color: Brand.danger }
        TapHandler { onTapped: bar.cancelRequested() }
    }
    Rectangle {
        id: dot
        objectName: "composer.dot"
        anchors.left: cancel.right
        anchors.leftMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 10
        height: 10
        radius: 5
        color: Brand.danger
        SequentialAnimation on opacity {
            running: bar.visible
            loops: Animation.Infinite
            NumberAnimation { from: 1; to: 0.15; duration: 400; easing.type: Easing.InOutQuad }
            NumberAnimation { from: 0.15; to: 1; duration: 400; easing.type: Easing.InOutQuad }
        }
    }
    Text {
        id: time
        objectName: "composer.time"
        anchors.left: dot.right
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: bar.timeText
        color: Brand.fg
        font.family: Brand.fontFamily
        font.pixelSize: 15
        font.bold: true
    }
    Text {
        objectName: "composer.recordingText"
        anchors.left: time.right
        anchors.leftMargin: 12
        anchors.right: send.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: "Recording… tap send when done"
        elide: Text.ElideRight
        color: Brand.sub
        font.family: Brand.fontFamily
        font.pixelSize: 14
    }
    Pressable {
        id: send
        objectName: "composer.stop"
        Accessible.role: Accessible.Button
        Accessible.name: "Send voice message"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 44
        height: 44
        onTapped: bar.sendRequested()
        Rectangle {
            width: 44
            height: 44
            radius: 22
            color: bar.accent
            Glyph { outlines: "composer"; size: 22; anchors.centerIn: parent; name: "arrowUp"; color: "white"; stroke: 2.2 }
        }
    }
}
