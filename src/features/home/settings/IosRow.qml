import QtQuick
import Kestrivel.Theme

// One row of a grouped list: a coloured tile with a white glyph, the title with an optional subtitle, an optional
// value and trailing view, and a chevron only when the row is tappable and has no trailing view.
Item {
    id: row

    // Glyph name: an SVG of this module's icons folder.
    property string icon
    property color tileColor: Brand.neutral
    property string title
    property string subtitle
    property string value
    // The tap action; without one the row does not react.
    property var action: null
    property bool destructive: false
    property Component trailing: null

    readonly property bool tappable: typeof action === "function"
    // Where the titles start; a group's dividers start there too.
    readonly property real textInset: 58

    width: parent ? parent.width : 320
    implicitHeight: Math.max(52, texts.implicitHeight + 20)
    height: implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: title

    // A hairline above every row but the first of its group.
    Rectangle {
        objectName: row.objectName + ".divider"
        visible: row.Positioner.index > 0
        x: row.textInset
        width: row.width - x
        height: 0.5
        color: "#C6C6C8"
    }

    Rectangle {
        anchors.fill: parent
        color: "#000000"
        opacity: tap.pressed && row.tappable ? 0.05 : 0
    }

    Rectangle {
        id: tile
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 30
        height: 30
        radius: 7
        color: row.tileColor
        Image {
            anchors.centerIn: parent
            width: 19
            height: 19
            sourceSize: Qt.size(38, 38)
            source: row.icon ? Qt.resolvedUrl("icons/" + row.icon + ".svg") : ""
        }
    }

    Column {
        id: texts
        x: row.textInset
        anchors.verticalCenter: parent.verticalCenter
        width: trail.x - x - 8
        spacing: 2
        Text {
            objectName: row.objectName + ".title"
            width: parent.width
            text: row.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: row.destructive ? Brand.destructive : "#1C1C1E"
            font.family: Brand.fontFamily
            font.pixelSize: 16
        }
        Text {
            objectName: row.objectName + ".subtitle"
            visible: row.subtitle !== ""
            width: parent.width
            text: row.subtitle
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: Brand.neutral
            font.family: Brand.fontFamily
            font.pixelSize: 13
        }
    }

    Row {
        id: trail
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Text {
            objectName: row.objectName + ".value"
            visible: row.value !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: row.value
            textFormat: Text.PlainText
            color: Brand.neutral
            font.family: Brand.fontFamily
            font.pixelSize: 16
        }
        Loader {
            anchors.verticalCenter: parent.verticalCenter
            active: row.trailing !== null
            sourceComponent: row.trailing
        }
        Image {
            objectName: row.objectName + ".chevron"
            visible: row.tappable && row.trailing === null
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 14
            sourceSize: Qt.size(16, 28)
            source: Qt.resolvedUrl("icons/chevron.svg")
        }
    }

    MouseArea {
        id: tap
        anchors.fill: parent
        enabled: row.tappable
        cursorShape: row.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: row.action()
    }
}
