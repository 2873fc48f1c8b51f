import QtQuick
import QtQuick.Controls
import Kestrivel.Composer
import Kestrivel.Theme

// The emoji card: a dialog over a transparent barrier, 400 from the window's left and 80 above its bottom, kept
// inside the window. A tap on an emoji closes it with that emoji; closing it otherwise (Escape, a tap outside)
// chooses nothing.
Popup {
    id: card

    signal chosen(string emoji)

    // The grid's colour glyphs are costly to make; they are made when the card first opens, not with every pane.
    property bool built: false

    function openIn(windowWidth, windowHeight) {
        built = true;
        const at = ComposerRules.emojiCardAt(windowWidth, windowHeight, implicitHeight);
        x = at.x;
        y = at.y;
        open();
    }

    parent: Overlay.overlay
    width: 340
    modal: true
    dim: false
    focus: true
    padding: 10
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        objectName: "composer.emojiCard"
        radius: 18
        color: Brand.card
        border.width: 1
        border.color: "#14000000"
    }

    contentItem: Grid {
        objectName: "composer.emojiGrid"
        columns: 8
        // The open card holds the keyboard and claims Escape from the application's handler, so the key closes
        // the card alone and not the conversation under it.
        focus: true
        Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape
        Repeater {
            model: card.built ? ComposerRules.emojiList() : []
            delegate: Item {
                id: cell
                required property string modelData
                required property int index
                objectName: "composer.emoji." + index
                Accessible.role: Accessible.Button
                Accessible.name: modelData
                width: 40
                height: 40
                Text {
                    anchors.centerIn: parent
                    text: cell.modelData
                    font.family: Brand.emojiFamily
                    font.pixelSize: 24
                }
                TapHandler {
                    onTapped: {
                        card.close();
                        card.chosen(cell.modelData);
                    }
                }
            }
        }
    }
}
