import QtQuick
import Kestrivel.Widgets
import Kestrivel.Chat
import Kestrivel.Shell
import Kestrivel.Theme

// A round icon button of the header with its tooltip.
Item {
    id: button

    property string glyph
    property string tip
    property color tint: "#F2F3F6"
    property color glyphColor: Brand.sub
    property bool filled: false

    signal clicked()

    width: 38
    height: 38
    Accessible.role: Accessible.Button
    Accessible.name: tip

    Pressable {
        anchors.fill: parent
        onTapped: button.clicked()
        Rectangle {
            width: 38
            height: 38
            radius: 19
            color: button.tint
            Glyph {
                outlines: "chat"
                anchors.centerIn: parent
                size: 20
                name: button.glyph
                color: button.glyphColor
                filled: button.filled
            }
            // The solid form keeps its inner mark in white.
            Glyph {
                outlines: "chat"
                anchors.centerIn: parent
                visible: button.filled
                size: 20
                stroke: 2.2
                name: button.glyph + "Mark"
                color: "white"
            }
        }
    }
    HoverTip { text: button.tip; below: true }
}
