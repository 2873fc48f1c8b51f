import QtQuick
import QtQuick.Controls
import Kestrivel.Chat
import Kestrivel.Theme

// The reaction menu: one row of six emoji; tapping one closes the menu with it.
Popup {
    id: picker

    signal chosen(string emoji)

    function openAt(item) {
        const p = item.mapToItem(parent, 0, 0);
        x = Math.max(4, Math.min(p.x - width / 2 + item.width / 2, parent.width - width - 4));
        y = p.y - height - 6 < 4 ? p.y + item.height + 6 : p.y - height - 6;
        open();
    }

    parent: Overlay.overlay
    padding: 6
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        radius: 22
        color: Brand.light.menuFill
        border.width: 1
        border.color: "#14000000"
    }

    contentItem: Row {
        spacing: 2
        // Holds the keyboard and claims Escape from the application's handler: the key closes the menu alone.
        focus: true
        Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape
        Repeater {
            model: ChatRules.reactEmoji()
            Rectangle {
                required property string modelData
                required property int index
                objectName: picker.objectName + "." + index
                Accessible.role: Accessible.Button
                Accessible.name: modelData
                width: 36
                height: 36
                radius: 18
                color: tap.pressed || hover.hovered ? "#F2F3F6" : "transparent"
                Text {
                    anchors.centerIn: parent
                    text: parent.modelData
                    font.family: Brand.emojiFamily
                    font.pixelSize: 22
                }
                HoverHandler { id: hover }
                TapHandler {
                    id: tap
                    onTapped: {
                        picker.close();
                        picker.chosen(parent.modelData);
                    }
                }
            }
        }
    }
}
