import QtQuick
import Kestrivel.Widgets

// Nine pulsing placeholder rows: a circle and two bars each, optionally a short bar at the row's end.
Item {
    id: root

    property real verticalPadding: 9
    property real circleGap: 14
    property real firstStep: 30
    property real secondStep: 40
    property bool trailing: true
    property real pulseGain: 0.07

    // 0 to 1 and back, 1100 ms each way.
    property real phase: 0
    readonly property real pulse: 1 - Math.abs(2 * phase - 1)
    readonly property color shade: Qt.rgba(0, 0, 0, 0.05 + pulseGain * pulse)

    clip: true

    ArtLoop on phase {
        duration: 2200
        rate: 8
        running: root.opacity > 0
    }

    Column {
        width: parent.width
        Repeater {
            model: 9
            delegate: Item {
                required property int index
                width: root.width
                height: 50 + 2 * root.verticalPadding

                Rectangle {
                    id: circle
                    x: 18
                    y: root.verticalPadding
                    width: 50
                    height: 50
                    radius: 25
                    color: root.shade
                }
                Column {
                    anchors.left: circle.right
                    anchors.leftMargin: root.circleGap
                    anchors.right: parent.right
                    anchors.rightMargin: 18
                    anchors.verticalCenter: circle.verticalCenter
                    spacing: 9
                    Rectangle {
                        width: 90 + root.firstStep * (index % 4)
                        height: 12
                        radius: 6
                        color: root.shade
                    }
                    Rectangle {
                        width: 150 + root.secondStep * (index % 3)
                        height: 10
                        radius: 5
                        color: root.shade
                    }
                }
                Rectangle {
                    visible: root.trailing
                    anchors.right: parent.right
                    anchors.rightMargin: 18
                    // Level with the first bar, like a time stamp.
                    y: root.verticalPadding + 11
                    width: 34
                    height: 9
                    radius: 5
                    color: root.shade
                }
            }
        }
    }
}
