import QtQuick
import Kestrivel.Theme
import Kestrivel.Widgets

// The statuses tab's icon: a broken ring whose centre dot grows while the tab is selected, and a red dot
// while there are unseen statuses.
Item {
    id: root

    property bool active: false
    property bool hasUnseen: false
    property color color: Brand.fg

    property real grown: active ? 1 : 0
    property bool built: false

    width: 26
    height: 24
    implicitWidth: 26
    implicitHeight: 24

    Behavior on grown {
        enabled: root.built
        NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
    }
    Component.onCompleted: built = true

    UpdatesArcs {
        anchors.centerIn: parent
        width: 22
        height: 22
        color: root.color
        dot: root.grown
    }

    Rectangle {
        objectName: "updatesIcon.unseen"
        visible: root.hasUnseen
        width: 9
        height: 9
        radius: 4.5
        color: Brand.accent
        border.width: 1.5
        border.color: "white"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: -1
        anchors.rightMargin: -1
    }
}
