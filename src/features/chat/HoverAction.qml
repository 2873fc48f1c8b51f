import QtQuick
import Kestrivel.Widgets
import Kestrivel.Chat
import Kestrivel.Shell
import Kestrivel.Theme

// A small round action beside a hovered bubble.
Item {
    id: action

    property string glyph
    property string tip

    signal clicked()

    width: 30
    height: 30
    Accessible.role: Accessible.Button
    Accessible.name: tip

    Rectangle {
        anchors.fill: parent
        radius: 15
        color: "#E6FFFFFF"
        border.width: 1
        border.color: "#14000000"
        Glyph {
            outlines: "chat"
            anchors.centerIn: parent
            name: action.glyph
            size: 17
            color: Brand.sub
        }
    }
    TapHandler { onTapped: action.clicked() }
    HoverTip { text: action.tip; below: true }
}
