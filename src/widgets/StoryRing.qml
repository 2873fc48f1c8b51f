import QtQuick
import Kestrivel.Theme
import Kestrivel.Widgets

// The ring around a person in the stories row: turning colours while they have unseen statuses.
Item {
    id: root

    property bool unseen: false
    // The avatar, given 48 x 48.
    default property alias content: holder.data

    width: 57
    height: 57
    implicitWidth: 57
    implicitHeight: 57

    // The ring's whole face, drawn over its place but lifted out of a picture kept of the stories row: its
    // turns draw only itself, not that picture again.
    Item {
        id: face
        objectName: "storyRing.face"

        // Two steps a second, on the ticks the home screen's background steps on: the ring's turns add no frame
        // of their own to a still window.
        StorySweep {
            objectName: "storyRing.sweep"
            anchors.fill: parent
            visible: root.unseen

            ArtLoop on turn {
                duration: 4000
                rate: 2
                running: root.unseen
            }
        }

        Rectangle {
            anchors.fill: parent
            visible: !root.unseen
            radius: width / 2
            color: "transparent"
            border.width: 2
            border.color: Brand.light.divider
        }

        // The ring is the outer 2.5; this disc leaves a gap of 2 around the child.
        Rectangle {
            objectName: "storyRing.gap"
            anchors.fill: parent
            anchors.margins: 2.5
            radius: width / 2
            color: Brand.panel
        }

        Item {
            id: holder
            objectName: "storyRing.holder"
            anchors.fill: parent
            anchors.margins: 4.5
        }
    }
    LiftOut { item: face }
}
