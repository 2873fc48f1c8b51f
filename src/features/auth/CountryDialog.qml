import QtQuick
import Kestrivel.Auth
import QtQuick.Controls
import Kestrivel.Theme
import Kestrivel.Shell
import Kestrivel.Widgets

// The searchable country dialog: closes with the tapped row, or without one on an outside tap or Escape.
ShellRoute {
    id: route

    objectName: "countryDialog"
    anchors.fill: parent
    opacity: 0

    MouseArea {
        objectName: "countryDialog.barrier"
        anchors.fill: parent
        Accessible.name: "Dismiss"
        Accessible.role: Accessible.Button
        onClicked: route.dismiss()
        Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.54) }
    }

    Rectangle {
        id: card
        objectName: "countryDialog.card"
        anchors.centerIn: parent
        // The search field and the padding around the list; rows of the same height.
        readonly property real chrome: 16 + 48 + 8 + 16
        readonly property real rowHeight: 56
        width: Math.min(420, route.width - 80)
        // At most 560 high, and as high as whole rows fill: at rest the last row ends above the bottom padding
        // instead of being cut there.
        height: chrome + Math.max(1, Math.floor((Math.min(560, route.height - 48) - chrome) / rowHeight)) * rowHeight
        radius: 22
        color: Brand.card
        // Taps on the card stay on the card.
        MouseArea { anchors.fill: parent }

        TextField {
            id: search
            objectName: "countryDialog.search"
            Accessible.name: "Search country"
            cursorDelegate: Caret {}
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 16
            height: 48
            focus: true
            placeholderText: "Search country…"
            placeholderTextColor: Brand.sub
            color: Brand.fg
            font.family: Brand.fontFamily
            font.pixelSize: 15
            leftPadding: 44
            rightPadding: 14
            verticalAlignment: TextInput.AlignVCenter
            background: Rectangle {
                radius: 14
                color: Brand.field
                // The search glyph in front.
                Glyph {
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    size: 20
                    outlines: "country"
                    name: "search"
                    // 2 px on the 20 px box.
                    stroke: 2.4
                    color: Brand.sub
                }
            }
        }

        ListView {
            id: list
            objectName: "countryDialog.list"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: search.bottom
            anchors.bottom: parent.bottom
            anchors.topMargin: 8
            anchors.bottomMargin: 16
            clip: true
            model: CountryTable.filter(search.text)
            boundsBehavior: Flickable.DragAndOvershootBounds
            delegate: ItemDelegate {
                id: rowItem
                required property var modelData
                required property int index
                objectName: "countryDialog.row." + modelData.iso
                Accessible.name: modelData.name
                width: list.width
                height: card.rowHeight
                leftPadding: 16
                rightPadding: 20
                onClicked: route.close(modelData)
                contentItem: Item {
                    IsoBadge {
                        id: badge
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        flag: rowItem.modelData.flag
                    }
                    Text {
                        anchors.left: badge.right
                        anchors.leftMargin: 16
                        anchors.right: dial.left
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: rowItem.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Brand.fg
                        font.family: Brand.fontFamily
                        font.pixelSize: 16
                    }
                    Text {
                        id: dial
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: rowItem.modelData.dial
                        textFormat: Text.PlainText
                        color: Brand.accent
                        font.family: Brand.fontFamily
                        font.pixelSize: 15
                        font.weight: Font.Bold
                    }
                }
            }
        }
    }

    NumberAnimation {
        running: true
        target: route; property: "opacity"; from: 0; to: 1; duration: Brand.light.dialogFade; easing.type: Easing.OutQuad
    }
    NumberAnimation {
        id: closingAnimation
        target: route; property: "opacity"; to: 0; duration: Brand.light.dialogFade; easing.type: Easing.InQuad
        onFinished: route.finish()
    }
    onClosingChanged: closingAnimation.start()
    Component.onCompleted: search.forceActiveFocus()
}
