import QtQuick
import QtQuick.Controls
import Kestrivel.Theme

// A small pop-up list of choices, each {value, label, destructive}; `chosen(value)` when one is taken.
Popup {
    id: menu

    property string name
    property var entries: []
    signal chosen(string value)

    padding: 6
    width: 220
    modal: false
    focus: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

    background: Rectangle {
        radius: 16
        color: Qt.rgba(1, 1, 1, 0.96)
        border.color: Brand.light.divider
    }

    contentItem: Column {
        spacing: 0
        Repeater {
            model: menu.entries
            delegate: Rectangle {
                id: entry
                required property var modelData
                readonly property string label: modelData.label
                objectName: menu.name + "." + modelData.value
                Accessible.name: modelData.label
                Accessible.role: Accessible.MenuItem
                width: menu.availableWidth
                height: 40
                radius: 10
                color: area.containsMouse ? Brand.light.hoverColor : "transparent"
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 12
                    spacing: 10
                    Glyph {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: (entry.modelData.glyph || "").length > 0
                        name: entry.modelData.glyph || ""
                        size: 18
                        color: entry.modelData.destructive ? "#E5484D" : Brand.fg
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            text: entry.modelData.label
                            textFormat: Text.PlainText
                            color: entry.modelData.destructive ? "#E5484D" : Brand.light.menuText
                            font.family: Brand.fontFamily
                            font.pixelSize: Math.round(Brand.light.menuTextSize)
                            font.weight: Brand.light.menuTextWeight
                        }
                        Text {
                            visible: text.length > 0
                            text: entry.modelData.subtitle || ""
                            textFormat: Text.PlainText
                            color: Brand.sub
                            font.family: Brand.fontFamily
                            font.pixelSize: 12
                        }
                    }
                }
                Text {
                    visible: entry.modelData.checked === true
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u2713"
                    color: Brand.accent
                    font.pixelSize: 15
                }
                MouseArea {
                    id: area
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: {
                        const value = entry.modelData.value;
                        menu.close();
                        menu.chosen(value);
                    }
                }
            }
        }
    }
}
