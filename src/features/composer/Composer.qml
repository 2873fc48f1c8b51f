import QtQuick
import Kestrivel.App
import Kestrivel.Composer
import Kestrivel.Theme
import Kestrivel.Shell
import Kestrivel.Widgets

// The composer card at the bottom of the chat pane: emoji, attach, the text field of one to six lines and the
// round button that sends or starts a voice note; the recording bar in its place while a voice note is recorded.
// The pane gives its controller (the conversation and the edit in progress), its snack bar and its scrolling.
Item {
    id: composer

    required property AppState appState
    // The chat pane: `controller`, `snack(text)`, `toBottom()`, `composerTextRequested`, `composerFocusRequested`.
    required property Item pane
    property bool whatsApp: false
    property color accent: Brand.accentFor(whatsApp)

    readonly property alias controller: ctl
    readonly property alias field: field
    // The file picker once the user has asked for it; null before.
    readonly property alias fileDialog: attachPicker.item
    readonly property alias emojiCard: emojiCard

    implicitHeight: Math.max(60, card.height)
    Accessible.name: "Composer"

    ComposerController {
        id: ctl
        state: composer.appState
        convId: composer.pane.controller.convId
        editingId: composer.pane.controller.editingId
        lanOnly: composer.pane.controller.lanOnly
        text: field.text
        onSnack: text => composer.pane.snack(text)
        onToBottom: composer.pane.toBottom()
        onEditEnded: composer.pane.controller.endEdit()
    }

    Connections {
        target: composer.pane
        function onComposerTextRequested(text) {
            field.text = text;
            field.cursorPosition = field.length;
        }
        function onComposerFocusRequested() {
            field.forceActiveFocus();
        }
    }

    function sendNow() {
        if (ctl.send(field.text))
            field.text = "";
        field.forceActiveFocus();
    }

    function pickAttachment() {
        if (attachPicker.item)
            attachPicker.item.open();
        else
            attachPicker.active = true;
    }

    function insertEmoji(emoji) {
        const result = ComposerRules.insertEmojiInto(field.text, field.selectionStart, emoji);
        field.text = result.text;
        field.cursorPosition = result.cursor;
        field.forceActiveFocus();
    }

    // After the first frame the field takes the keyboard.
    Timer {
        interval: 0
        running: true
        onTriggered: field.forceActiveFocus()
    }

    // Made on the first attach and kept for the next (it reopens in the folder last used).
    Loader {
        id: attachPicker
        active: false
        source: "AttachDialog.qml"
        onLoaded: item.open()
    }
    Connections {
        target: attachPicker.item
        function onAccepted() { ctl.attach(attachPicker.item.selectedFile) }
    }

    // A closing popup hands the keyboard to the window; the field takes it back, so typing goes on.
    EmojiCard {
        id: emojiCard
        onChosen: emoji => composer.insertEmoji(emoji)
        onClosed: field.forceActiveFocus()
    }

    Rectangle {
        id: card
        objectName: "composer.card"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        height: ctl.recording ? 60 : Math.max(60, flick.height + 24)
        radius: 24
        color: "#E6FFFFFF"
        border.width: 1
        border.color: "#14000000"

        Item {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            visible: !ctl.recording

            Item {
                id: emojiButton
                objectName: "composer.emoji"
                Accessible.role: Accessible.Button
                Accessible.name: "Emoji"
                width: 40
                height: 44
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 8
                Glyph { outlines: "composer"; size: 22; anchors.centerIn: parent; name: "smiley"; color: Brand.sub }
                TapHandler { onTapped: emojiCard.openIn(composer.Window.width, composer.Window.height) }
            }
            Item {
                id: attachButton
                objectName: "composer.attach"
                Accessible.role: Accessible.Button
                Accessible.name: "Attach"
                anchors.left: emojiButton.right
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 8
                width: 40
                height: 44
                enabled: !ctl.lanOnly
                opacity: enabled ? 1 : 0.4
                Glyph { outlines: "composer"; size: 22; anchors.centerIn: parent; name: "clip"; color: Brand.sub }
                TapHandler { onTapped: composer.pickAttachment() }
            }

            Flickable {
                id: flick
                anchors.left: attachButton.right
                anchors.leftMargin: 6
                anchors.right: sendBox.left
                anchors.rightMargin: 8
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 12
                readonly property real lineHeight: fontInfo.lineSpacing
                // One to six lines; a longer text scrolls inside.
                height: Math.min(Math.max(field.contentHeight, lineHeight), lineHeight * 6 + 1)
                contentWidth: width
                contentHeight: field.contentHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                interactive: contentHeight > height

                function follow(r) {
                    if (contentY >= r.y)
                        contentY = r.y;
                    else if (contentY + height <= r.y + r.height)
                        contentY = r.y + r.height - height;
                }

                FontMetrics {
                    id: fontInfo
                    font: field.font
                }

                TextEdit {
                    id: field
                    objectName: "composer.field"
                    Accessible.role: Accessible.EditableText
                    Accessible.name: placeholder.text
                    cursorDelegate: Caret {}
                    width: flick.width
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    selectByMouse: true
                    color: Brand.fg
                    font.family: Brand.fontFamily
                    font.pixelSize: 15
                    onCursorRectangleChanged: flick.follow(cursorRectangle)

                    Keys.onPressed: event => {
                        if (ComposerRules.keyActionOf(event.key, event.modifiers, event.isAutoRepeat)
                                === ComposerRules.SendKey) {
                            event.accepted = true;
                            composer.sendNow();
                        }
                    }

                    Text {
                        id: placeholder
                        objectName: "composer.hint"
                        anchors.fill: parent
                        visible: field.length === 0
                        text: ComposerRules.hintOf(composer.pane.controller.onLan, composer.appState.store.online)
                        color: Brand.sub
                        font: field.font
                        elide: Text.ElideRight
                    }
                }
            }

            // The round button: send while there is text, else the microphone. The old one shrinks away as the
            // new one grows in.
            Item {
                id: sendBox
                objectName: "composer.send"
                Accessible.role: Accessible.Button
                Accessible.name: ctl.hasText ? "Send" : "Voice message"
                property string mode: ctl.hasText ? "send" : "mic"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 8
                width: 44
                height: 44

                Pressable {
                    anchors.fill: parent
                    onTapped: ctl.hasText ? composer.sendNow() : ctl.startRecording()
                    Item {
                        width: 44
                        height: 44
                        Repeater {
                            model: ["arrowUp", "mic"]
                            delegate: Item {
                                id: face
                                required property string modelData
                                readonly property bool current: (modelData === "arrowUp") === ctl.hasText
                                width: 44
                                height: 44
                                scale: current ? 1 : 0
                                visible: scale > 0
                                Behavior on scale { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
                                GradientTile {
                                    anchors.fill: parent
                                    radius: 22
                                    from: Brand.accentLightFor(composer.whatsApp)
                                    to: composer.whatsApp ? "#0E7A3C" : "#C90F2D"
                                }
                                Glyph {
                                    outlines: "composer"
                                    size: 22
                                    anchors.centerIn: parent
                                    name: face.modelData
                                    color: "white"
                                    stroke: 2.2
                                }
                            }
                        }
                    }
                }
            }
        }

        RecordingBar {
            objectName: "composer.recording"
            anchors.fill: parent
            visible: ctl.recording
            accent: composer.accent
            timeText: ctl.timeText
            onCancelRequested: ctl.stopRecording(false)
            onSendRequested: ctl.stopRecording(true)
        }
    }
}
