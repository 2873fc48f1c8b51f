import QtQuick
import Kestrivel.Shell
import Kestrivel.Theme

// A face that opens the frosted menu under (or over) itself; a tapped entry's value goes to `selected`.
Item {
    id: button

    default property alias face: holder.data
    property list<QtObject> entries
    property bool alignRight: false
    property string tooltip
    property real menuWidth: 252

    signal selected(var value)
    // Just before the menu opens, with the entries it copies.
    signal opening()

    function open() {
        button.opening();
        const p = button.mapToItem(null, 0, 0);
        Shell.openGlassMenu(button, Qt.rect(p.x, p.y, button.width, button.height), button.entries,
                            button.alignRight, button.menuWidth, true, 300).then(function (value) {
            if (value !== undefined)
                button.selected(value);
        });
    }

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: tooltip

    Item {
        id: holder
        anchors.fill: parent
    }

    HoverTip { text: button.tooltip }
    HoverHandler { cursorShape: Qt.PointingHandCursor }

    TapHandler {
        onTapped: button.open()
    }
}
