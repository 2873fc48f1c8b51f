import QtQuick
import Kestrivel.Widgets

// The avatar in a 130 square; while `rings` is set, two outlines grow from it half a period apart and fade.
Item {
    id: pulse

    property bool rings: false
    property string name
    property string photoUrl
    property real progress: 0

    width: 130
    height: 130

    ArtLoop on progress {
        duration: 1600
        rate: 8
        running: pulse.rings
    }

    Repeater {
        model: 2
        Rectangle {
            required property int index
            readonly property real p: (pulse.progress + 0.5 * index) % 1
            objectName: "call.ring" + index
            visible: pulse.rings
            anchors.centerIn: parent
            width: 84 + 46 * p
            height: width
            radius: width / 2
            color: "transparent"
            border.color: "#FFFFFF"
            border.width: 2
            opacity: 0.5 * (1 - p)
        }
    }

    Avatar {
        anchors.centerIn: parent
        size: 84
        name: pulse.name
        photoUrl: pulse.photoUrl
        ringColor: "transparent"
    }
}
