import QtQuick
import Kestrivel.Widgets
import Kestrivel.Media
import Kestrivel.Theme

// The player row of a voice note or audio file, 260 wide: play or pause, the slider over the time, the speed chip.
Item {
    id: bar

    required property string url
    required property int seconds
    required property color accent
    // The name of its parts: "<name>.toggle", "<name>.slider", "<name>.time", "<name>.speed".
    property string name: objectName

    readonly property alias controller: ctl

    implicitWidth: 260
    implicitHeight: 44
    Accessible.role: Accessible.Grouping

    VoicePlayerController {
        id: ctl
        url: bar.url
        seconds: bar.seconds
    }

    Rectangle {
        id: toggle
        objectName: bar.name + ".toggle"
        Accessible.role: Accessible.Button
        Accessible.name: ctl.playing ? "Pause" : "Play"
        width: 40
        height: 40
        radius: 20
        anchors.verticalCenter: parent.verticalCenter
        color: bar.accent
        Glyph {
            outlines: "media"
            color: "white"
            anchors.centerIn: parent
            anchors.horizontalCenterOffset: ctl.playing ? 0 : 1
            name: ctl.playing ? "pause" : "play"
            filled: true
            stroke: 1
            size: 18
        }
        TapHandler { onTapped: ctl.toggle() }
    }

    Item {
        anchors.left: toggle.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        height: parent.height

        Item {
            id: slider
            objectName: bar.name + ".slider"
            Accessible.role: Accessible.Slider
            Accessible.name: "Position"
            property real value: ctl.value
            width: parent.width
            height: 20
            y: 2

            Rectangle {
                id: track
                anchors.verticalCenter: parent.verticalCenter
                x: 6
                width: parent.width - 12
                height: 3
                radius: 1.5
                color: Qt.rgba(bar.accent.r, bar.accent.g, bar.accent.b, 0.22)
                Rectangle {
                    width: parent.width * slider.value
                    height: parent.height
                    radius: parent.radius
                    color: bar.accent
                }
            }
            Rectangle {
                width: 12
                height: 12
                radius: 6
                color: bar.accent
                anchors.verticalCenter: parent.verticalCenter
                x: track.x + track.width * slider.value - width / 2
            }
            MouseArea {
                anchors.fill: parent
                function seekTo(px) { ctl.seek(Math.max(0, Math.min(1, (px - track.x) / track.width))); }
                onPressed: mouse => seekTo(mouse.x)
                onPositionChanged: mouse => { if (pressed) seekTo(mouse.x); }
            }
        }

        Text {
            objectName: bar.name + ".time"
            anchors.left: parent.left
            anchors.leftMargin: 6
            y: 26
            text: ctl.timeText
            color: Brand.sub
            font.family: Brand.fontFamily
            font.pixelSize: 12
        }

        Rectangle {
            objectName: bar.name + ".speed"
            Accessible.role: Accessible.Button
            Accessible.name: ctl.speedText
            readonly property string text: ctl.speedText
            anchors.right: parent.right
            y: 24
            width: speedText.implicitWidth + 12
            height: 18
            radius: 9
            color: Qt.rgba(bar.accent.r, bar.accent.g, bar.accent.b, 0.14)
            Text {
                id: speedText
                anchors.centerIn: parent
                text: ctl.speedText
                color: bar.accent
                font.family: Brand.fontFamily
                font.pixelSize: 11
                font.bold: true
            }
            TapHandler { onTapped: ctl.cycleSpeed() }
        }
    }
}
