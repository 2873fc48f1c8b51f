import QtQuick
import Kestrivel.Widgets
import QtQuick.Dialogs
import Qt5Compat.GraphicalEffects
import Kestrivel.Media
import Kestrivel.Shell
import Kestrivel.Theme
import Kestrivel.Status
import Kestrivel.Widgets

// The status composer, a card in the middle of its page: coloured text with its swatches, or a chosen photo
// or video with a caption. It closes with what to post, or with nothing.
Item {
    id: composer

    // The page stack, handed over by the pane; closing the top page closes this one.
    property var pane: null
    readonly property alias controller: ctl

    objectName: "statusComposer"
    Accessible.name: "New status"

    StatusComposerController { id: ctl }

    function close(value) {
        if (composer.pane)
            composer.pane.closeTop(value);
    }
    function post() {
        const result = ctl.result();
        if (result !== undefined)
            close(result);
    }
    // For the file dialog, and for whoever has a file at hand.
    function chooseFile(file) {
        ctl.choose(file);
    }

    Item {
        id: card
        objectName: "statusComposer.card"
        anchors.centerIn: parent
        width: 400
        height: 560
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle { width: card.width; height: card.height; radius: 28 }
        }

        Rectangle {
            anchors.fill: parent
            color: ctl.cardColor
            Behavior on color { ColorAnimation { duration: 250 } }
        }

        Text {
            x: 22
            y: 22
            text: "New status"
            textFormat: Text.PlainText
            color: "white"
            font.family: Brand.fontFamily
            font.pixelSize: 18
            font.weight: Font.Bold
        }
        Rectangle {
            objectName: "statusComposer.close"
            Accessible.name: "Close"
            Accessible.role: Accessible.Button
            x: parent.width - width - 14
            y: 14
            width: 38
            height: 38
            radius: 19
            color: closeArea.containsMouse ? Qt.rgba(1, 1, 1, 0.16) : "transparent"
            Glyph { outlines: "status"; color: "white"; stroke: 2; anchors.centerIn: parent; name: "close"; size: 20 }
            MouseArea {
                id: closeArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: composer.close(undefined)
            }
        }

        Loader {
            id: body
            x: 0
            y: 62
            width: parent.width
            height: bottomRow.y - y - 12
            sourceComponent: ctl.mediaMode ? mediaBody : textBody
        }

        Row {
            id: bottomRow
            x: 20
            y: parent.height - height - 20
            width: parent.width - 40
            spacing: 12
            Pressable {
                objectName: "statusComposer.media"
                Accessible.name: ctl.mediaMode ? "Text" : "Photo or video"
                Accessible.role: Accessible.Button
                width: 52
                height: 52
                onTapped: {
                    if (ctl.mediaMode)
                        ctl.dropFile();
                    else
                        picker.active = true;
                }
                Rectangle {
                    width: 52
                    height: 52
                    radius: 26
                    color: Qt.rgba(1, 1, 1, 0.18)
                    Glyph { outlines: "status"; color: "white"; stroke: 2; anchors.centerIn: parent; name: ctl.mediaMode ? "text" : "photos"; size: 24 }
                }
            }
            Pressable {
                objectName: "statusComposer.post"
                Accessible.name: "Post status"
                Accessible.role: Accessible.Button
                width: parent.width - 52 - 12
                height: 52
                onTapped: composer.post()
                Rectangle {
                    width: parent.width
                    height: 52
                    radius: 26
                    color: "white"
                    Text {
                        anchors.centerIn: parent
                        text: "Post status"
                        textFormat: Text.PlainText
                        color: ctl.buttonTextColor
                        font.family: Brand.fontFamily
                        font.pixelSize: 16
                        font.weight: Font.Bold
                    }
                }
            }
        }
    }

    Component {
        id: textBody
        Item {
            Flickable {
                id: scroller
                anchors.fill: parent
                anchors.bottomMargin: swatchRow.height + 16
                contentWidth: width
                contentHeight: Math.max(height, textColumn.height)
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: textColumn
                    width: scroller.width
                    y: Math.max(0, (scroller.height - height) / 2)
                    spacing: 8
                    Item {
                        x: 24
                        width: parent.width - 48
                        height: field.height
                        TextEdit {
                            id: field
                            objectName: "statusComposer.text"
                            Accessible.name: "Type a status"
                            Accessible.role: Accessible.EditableText
                            width: parent.width
                            horizontalAlignment: TextEdit.AlignHCenter
                            wrapMode: TextEdit.Wrap
                            textFormat: TextEdit.PlainText
                            color: "white"
                            selectionColor: Qt.rgba(1, 1, 1, 0.35)
                            font.family: Brand.fontFamily
                            font.pixelSize: 28
                            font.weight: Font.Bold
                            focus: true
                            // Empty, the caret stands where the hint begins, not over its middle.
                            cursorDelegate: Caret {
                                id: caret
                                objectName: "statusComposer.caret"
                                width: 2
                                transform: Translate {
                                    x: field.length === 0 ? (hint.width - hint.contentWidth) / 2 - caret.x - caret.width - 3 : 0
                                }
                            }
                            Component.onCompleted: {
                                text = ctl.text;
                                cursorPosition = text.length;
                                // After the page stack has given its new page the focus.
                                Qt.callLater(() => field.forceActiveFocus());
                            }
                            onTextChanged: {
                                const cut = ctl.limited(text);
                                if (cut !== text) {
                                    text = cut;
                                    cursorPosition = text.length;
                                }
                                ctl.text = text;
                            }
                        }
                        Text {
                            id: hint
                            objectName: "statusComposer.hint"
                            anchors.fill: field
                            visible: field.text.length === 0
                            horizontalAlignment: Text.AlignHCenter
                            text: "Type a status"
                            textFormat: Text.PlainText
                            color: Qt.rgba(1, 1, 1, 0.54)
                            font: field.font
                        }
                    }
                    Text {
                        objectName: "statusComposer.counter"
                        anchors.right: parent.right
                        anchors.rightMargin: 24
                        text: ctl.counter
                        textFormat: Text.PlainText
                        color: Qt.rgba(1, 1, 1, 0.7)
                        font.family: Brand.fontFamily
                        font.pixelSize: 12
                    }
                    // The preview of the first web address typed so far.
                    LinkPreviewCard {
                        objectName: "statusComposer.linkPreview"
                        anchors.horizontalCenter: parent.horizontalCenter
                        url: LinkRules.firstUrlOf(ctl.text)
                        cardWidth: 300
                        width: implicitWidth
                        height: implicitHeight
                        onDark: true
                    }
                }
            }
            Row {
                id: swatchRow
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                height: 34
                spacing: 12
                Repeater {
                    model: ctl.swatches
                    Item {
                        required property int index
                        required property string modelData
                        readonly property bool chosen: ctl.swatch === index
                        objectName: "statusComposer.swatch." + index
                        Accessible.name: modelData
                        Accessible.role: Accessible.RadioButton
                        width: 30
                        height: 34
                        Rectangle {
                            anchors.centerIn: parent
                            width: parent.chosen ? 30 : 24
                            height: width
                            radius: width / 2
                            color: modelData
                            border.color: "white"
                            border.width: parent.chosen ? 3 : 1.5
                            Behavior on width { NumberAnimation { duration: 160 } }
                            Behavior on border.width { NumberAnimation { duration: 160 } }
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: ctl.swatch = parent.index
                        }
                    }
                }
            }
        }
    }

    Component {
        id: mediaBody
        Item {
            Item {
                id: preview
                anchors.fill: parent
                anchors.bottomMargin: caption.height + 12
                Rectangle {
                    objectName: "statusComposer.videoPreview"
                    visible: ctl.isVideo
                    anchors.fill: parent
                    color: "black"
                    Column {
                        anchors.centerIn: parent
                        spacing: 10
                        Glyph {
                            outlines: "status"
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: "video"
                            size: 72
                            stroke: 1.4
                            color: Qt.rgba(1, 1, 1, 0.7)
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: Math.min(implicitWidth, preview.width - 40)
                            text: ctl.fileName || "Video"
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            color: Qt.rgba(1, 1, 1, 0.7)
                            font.family: Brand.fontFamily
                            font.pixelSize: 14
                        }
                    }
                }
                Image {
                    objectName: "statusComposer.photoPreview"
                    visible: !ctl.isVideo
                    anchors.fill: parent
                    source: ctl.isVideo ? "" : ctl.fileUrl
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    sourceSize.width: 800
                }
            }
            Rectangle {
                id: caption
                x: 20
                width: parent.width - 40
                anchors.bottom: parent.bottom
                height: 48
                radius: 16
                color: Qt.rgba(1, 1, 1, 0.14)
                TextInput {
                    id: captionField
                    objectName: "statusComposer.caption"
                    Accessible.name: "Add a caption…"
                    Accessible.role: Accessible.EditableText
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    verticalAlignment: TextInput.AlignVCenter
                    clip: true
                    color: "white"
                    selectionColor: Qt.rgba(1, 1, 1, 0.35)
                    font.family: Brand.fontFamily
                    font.pixelSize: 15
                    cursorDelegate: Rectangle { width: 2; color: "white" }
                    Component.onCompleted: {
                        text = ctl.text;
                        Qt.callLater(() => captionField.forceActiveFocus());
                    }
                    onTextChanged: ctl.text = text
                }
                Text {
                    anchors.fill: captionField
                    verticalAlignment: Text.AlignVCenter
                    visible: captionField.text.length === 0
                    text: "Add a caption…"
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.54)
                    font: captionField.font
                }
            }
        }
    }

    // The system's file dialog, made when it is asked for.
    Loader {
        id: picker
        active: false
        sourceComponent: FileDialog {
            title: "Photo or video"
            nameFilters: ["Photos and videos (*.jpg *.jpeg *.png *.gif *.webp *.heic *.mp4 *.mov *.m4v *.webm *.mkv *.avi *.3gp)"]
            onAccepted: {
                composer.chooseFile(selectedFile);
                picker.active = false;
            }
            onRejected: picker.active = false
        }
        onLoaded: item.open()
    }
}
