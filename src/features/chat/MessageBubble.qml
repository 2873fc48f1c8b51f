import QtQuick
import Kestrivel.Widgets
import Kestrivel.Chat
import Kestrivel.Media
import Kestrivel.Shell
import Kestrivel.Theme

// One message of the open conversation: a centred line for a system message, else a bubble on its sender's side
// with its parts, the footer, the reactions below and the hover actions beside it. Every change goes through
// the pane.
Item {
    id: row

    required property ChatPaneController controller
    required property color accent
    required property bool whatsApp
    required property bool isGroupChat

    required property var msgId
    required property int senderId
    required property string type
    required property date createdAt
    required property var content
    required property var fileUrl
    required property var fileName
    required property var senderName
    required property string status
    required property bool deleted
    required property bool viaLan
    required property var replyToId
    required property var replyContent
    required property var replySenderName
    required property var replyType
    required property var reactions
    required property int duration
    required property bool edited
    required property bool starred
    required property bool isAudio
    required property bool isCall
    required property bool isSystem

    signal replyRequested(var msgId)
    signal reactRequested(var msgId, string emoji)
    signal photoOpened(string url, var title)

    readonly property bool mine: senderId === controller.myId
    readonly property var actions: ChatRules.actionsOf(msgId, mine, type, deleted)
    readonly property string body: ChatRules.bubbleBody(type, deleted, content)
    readonly property var mediaMark: ChatRules.placeholderOf(body)
    readonly property var chips: ChatRules.chipsOf(reactions, controller.myId)
    readonly property bool hovered: line.hovered
    readonly property bool hasFile: fileUrl !== null && fileUrl !== undefined && fileUrl !== ""
    readonly property bool linked: body !== "" && !mediaMark.shown && LinkRules.hasLinks(body)
    readonly property string previewUrl: type === "text" && !deleted ? LinkRules.firstUrlOf(body) : ""
    readonly property real maxBubble: Math.min(520, width - 120)
    readonly property real innerMax: maxBubble - 24

    objectName: "chat.message." + msgId
    Accessible.name: body !== "" ? body : ChatRules.footerTime(createdAt)
    Accessible.role: Accessible.ListItem
    implicitHeight: isSystem ? systemLine.height + 12 : frame.height + (chips.length > 0 ? 18 : 0) + 6

    // The line of the message, the full width: hovering anywhere over it shows the actions.
    HoverHandler {
        id: line
        enabled: !row.isSystem
    }

    Loader {
        id: systemLine
        active: row.isSystem
        anchors.centerIn: parent
        sourceComponent: Text {
            objectName: "chat.message.system"
            width: Math.min(implicitWidth, row.width - 40)
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: row.content === null || row.content === undefined ? "" : row.content
            textFormat: Text.PlainText
            color: Brand.sub
            font.family: Brand.fontFamily
            font.pixelSize: 13
        }
    }

    Item {
        id: frame
        visible: !row.isSystem
        width: bubble.width
        height: bubble.height
        x: row.mine ? row.width - width - 16 : 16
        y: 3
        opacity: 0
        transformOrigin: row.mine ? Item.BottomRight : Item.BottomLeft
        transform: Translate { id: slide }

        // The bubble: the corner on the sender's side at the bottom is barely rounded.
        Item {
            id: bubble
            objectName: "chat.message." + row.msgId + ".bubble"
            width: Math.min(row.maxBubble, parts.width + 24)
            height: parts.height + 16
            // Marks stacked far above or below a letter stay inside the bubble.
            clip: true

            BubbleShape {
                anchors.fill: parent
                radius: 18
                tailRadius: 4
                tailRight: row.mine
                color: !row.mine ? "white" : row.whatsApp ? "#C6F3D3" : "#FAC3CC"
                endColor: !row.mine ? "white" : row.whatsApp ? "#E3FBEA" : "#FCE0E5"
            }

            // Each optional part is made only for a message that shows it; a plain text without an address is
            // one plain text until the line is first hovered, when it becomes selectable.
            Column {
                id: parts
                x: 12
                y: 8
                spacing: 6
                width: Math.min(row.innerMax, Math.max(footer.width, childrenWidth()))

                function childrenWidth() {
                    var w = 0;
                    for (var i = 0; i < children.length; ++i) {
                        var c = children[i];
                        if (c.visible && c !== footerBox && c.naturalWidth !== undefined)
                            w = Math.max(w, c.naturalWidth);
                    }
                    return w;
                }

                Loader {
                    readonly property real naturalWidth: item ? item.implicitWidth : 0
                    active: row.isGroupChat && !row.mine && row.senderName !== null && row.senderName !== undefined
                            && row.senderName !== ""
                    visible: active
                    sourceComponent: Text {
                        objectName: "chat.message." + row.msgId + ".sender"
                        width: Math.min(implicitWidth, row.innerMax)
                        elide: Text.ElideRight
                        text: row.senderName
                        textFormat: Text.PlainText
                        color: row.accent
                        font.family: Brand.fontFamily
                        font.pixelSize: 13
                        font.bold: true
                    }
                }

                // Not behind a loader: its wrapped text's width and the column's would feed each other through
                // the loader's resizing. Hidden, it holds no text to lay out.
                QuoteBox {
                    readonly property real naturalWidth: Math.min(row.innerMax, implicitWidth)
                    objectName: "chat.message." + row.msgId + ".quote"
                    visible: row.replyToId !== null && row.replyToId !== undefined && !row.deleted
                    width: parts.width
                    accent: row.accent
                    name: !visible ? "" : row.replySenderName === null || row.replySenderName === undefined
                                          || row.replySenderName === "" ? "Message" : row.replySenderName
                    text: visible ? ChatRules.replyQuote(row.replyType, row.replyContent) : ""
                }

                Loader {
                    readonly property real naturalWidth: item ? item.implicitWidth : 0
                    active: row.deleted
                    visible: active
                    sourceComponent: Row {
                        objectName: "chat.message." + row.msgId + ".deleted"
                        spacing: 6
                        Glyph { outlines: "chat"; name: "noEntry"; size: 16; color: Brand.sub; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            text: "This message was deleted"
                            font.italic: true
                            color: Brand.sub
                            font.family: Brand.fontFamily
                            font.pixelSize: 14
                        }
                    }
                }

                Loader {
                    readonly property real naturalWidth: item ? item.implicitWidth : 0
                    active: !row.deleted && row.isCall
                    visible: active
                    sourceComponent: CallCard {
                        objectName: "chat.message." + row.msgId + ".call"
                        card: ChatRules.callCardOf(row.content, row.mine)
                        accent: row.accent
                    }
                }

                Loader {
                    readonly property real naturalWidth: Math.min(300, row.innerMax)
                    active: !row.deleted && row.type === "image" && row.hasFile
                    visible: active
                    sourceComponent: Item {
                        id: photo
                        objectName: "chat.message." + row.msgId + ".photo"
                        Accessible.name: "Photo"
                        Accessible.role: Accessible.Graphic
                        width: Math.min(300, row.innerMax)
                        height: picture.status === Image.Error ? 96 : 220
                        Image {
                            id: picture
                            anchors.fill: parent
                            source: row.fileUrl
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                            cache: true
                            sourceSize.width: 600
                            visible: status !== Image.Error
                        }
                        Loader {
                            anchors.fill: parent
                            active: picture.status === Image.Error
                            sourceComponent: Rectangle {
                                objectName: "chat.message." + row.msgId + ".photoBroken"
                                radius: 12
                                color: "#F2F3F6"
                                Glyph { outlines: "chat"; anchors.centerIn: parent; name: "broken"; size: 30; color: Brand.sub }
                            }
                        }
                        TapHandler { onTapped: row.photoOpened(row.fileUrl, row.senderName) }
                    }
                }

                Loader {
                    readonly property real naturalWidth: 260
                    active: !row.deleted && row.isAudio && row.hasFile
                    visible: active
                    sourceComponent: VoicePlayer {
                        objectName: "chat.message." + row.msgId + ".voice"
                        Accessible.name: "Voice message"
                        width: 260
                        url: row.fileUrl
                        seconds: row.duration
                        accent: row.accent
                    }
                }

                Loader {
                    readonly property real naturalWidth: item ? Math.min(row.innerMax, item.implicitWidth) : 0
                    active: !row.deleted && (row.type === "video" || row.type === "file") && row.hasFile
                    visible: active
                    sourceComponent: FileChip {
                        readonly property bool video: row.type === "video"
                        objectName: "chat.message." + row.msgId + (video ? ".video" : ".file")
                        width: Math.min(parts.width, implicitWidth)
                        glyph: video ? "video" : "doc"
                        label: row.fileName ? row.fileName : video ? "Video" : "File"
                        accent: row.accent
                        onOpened: row.controller.openExternally(row.fileUrl)
                    }
                }

                Loader {
                    readonly property real naturalWidth: item ? Math.min(row.innerMax, item.implicitWidth) : 0
                    active: row.mediaMark.shown
                    visible: active
                    sourceComponent: Row {
                        id: mediaRow
                        // What the two lines may take beside the tile.
                        readonly property real linesMax: row.innerMax - 50
                        objectName: "chat.message." + row.msgId + ".media"
                        spacing: 10
                        Rectangle {
                            width: 40
                            height: 40
                            radius: 12
                            color: Qt.rgba(row.accent.r, row.accent.g, row.accent.b, 0.12)
                            Glyph { outlines: "chat"; anchors.centerIn: parent; name: row.mediaMark.glyph; size: 20; color: row.accent }
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            Text {
                                width: Math.min(implicitWidth, mediaRow.linesMax)
                                elide: Text.ElideRight
                                text: row.mediaMark.title
                                textFormat: Text.PlainText
                                color: Brand.fg
                                font.family: Brand.fontFamily
                                font.pixelSize: 14
                                font.bold: true
                            }
                            Text {
                                width: Math.min(implicitWidth, mediaRow.linesMax)
                                elide: Text.ElideRight
                                text: "Open WhatsApp on your phone to view"
                                color: Brand.sub
                                font.family: Brand.fontFamily
                                font.pixelSize: 12
                            }
                        }
                    }
                }

                // The text with its web and e-mail addresses as links; everything else stays plain text.
                Loader {
                    id: textBody
                    readonly property real naturalWidth: item ? item.naturalWidth : 0
                    active: row.body !== "" && !row.mediaMark.shown
                    visible: active
                    sourceComponent: row.linked || row.actionsWanted ? linkedText : plainText
                }

                // The preview of the first web address of a text message.
                Loader {
                    // The card holds no place while the address has no preview.
                    readonly property bool shown: item !== null && (item.controller.loading || item.controller.shown)
                    readonly property real naturalWidth: shown ? 300 : 0
                    active: row.previewUrl !== ""
                    visible: shown
                    sourceComponent: LinkPreviewCard {
                        objectName: "chat.message." + row.msgId + ".linkPreview"
                        url: row.previewUrl
                        cardWidth: Math.min(300, row.innerMax)
                        width: implicitWidth
                        height: implicitHeight
                        onDark: false
                    }
                }

                Item {
                    id: footerBox
                    width: parent.width
                    height: footer.height
                    Row {
                        id: footer
                        objectName: "chat.message." + row.msgId + ".footer"
                        anchors.right: parent.right
                        spacing: 4
                        Loader {
                            active: row.viaLan
                            visible: active
                            anchors.verticalCenter: parent.verticalCenter
                            sourceComponent: Glyph {
                                outlines: "chat"
                                objectName: "chat.message." + row.msgId + ".lan"
                                name: "radio"
                                size: 13
                                color: "#22C55E"
                            }
                        }
                        Loader {
                            active: row.starred
                            visible: active
                            anchors.verticalCenter: parent.verticalCenter
                            sourceComponent: Glyph {
                                outlines: "chat"
                                objectName: "chat.message." + row.msgId + ".star"
                                name: "star"
                                size: 13
                                filled: true
                                color: "#F5B301"
                            }
                        }
                        Loader {
                            active: row.edited && !row.deleted
                            visible: active
                            sourceComponent: Text {
                                objectName: "chat.message." + row.msgId + ".edited"
                                text: "edited"
                                color: Brand.sub
                                font.family: Brand.fontFamily
                                font.pixelSize: 11
                            }
                        }
                        Text {
                            objectName: "chat.message." + row.msgId + ".time"
                            text: ChatRules.footerTime(row.createdAt)
                            color: Brand.sub
                            font.family: Brand.fontFamily
                            font.pixelSize: 11
                        }
                        Loader {
                            active: row.mine
                            visible: active
                            anchors.verticalCenter: parent.verticalCenter
                            sourceComponent: Glyph {
                                id: statusMark
                                outlines: "chat"
                                readonly property var look: ChatRules.statusLook(row.status)
                                objectName: "chat.message." + row.msgId + ".status"
                                Accessible.name: look.glyph
                                name: look.glyph
                                color: look.color
                                size: 15
                                TapHandler {
                                    enabled: row.status === "failed"
                                    onTapped: row.openFailed(statusMark)
                                }
                            }
                        }
                    }
                }
            }
        }

        // Reactions hang over the lower edge, near the end on the sender's side.
        Loader {
            active: row.chips.length > 0
            y: bubble.height - 6
            x: row.mine ? Math.max(0, bubble.width - width - 12) : 12
            sourceComponent: Row {
                objectName: "chat.message." + row.msgId + ".reactions"
                spacing: 4
                Repeater {
                    model: row.chips
                    Rectangle {
                        id: chip
                        required property var modelData
                        required property int index
                        readonly property string label: modelData.text
                        objectName: "chat.message." + row.msgId + ".reaction" + index
                        Accessible.name: label
                        width: chipText.implicitWidth + 14
                        height: 22
                        radius: 11
                        color: "white"
                        border.width: modelData.mine ? 1.5 : 1
                        border.color: modelData.mine ? row.accent : "#1A000000"
                        // The emoji in the colour font, the count in the text font.
                        Row {
                            id: chipText
                            anchors.centerIn: parent
                            spacing: 3
                            Text {
                                objectName: "chat.message." + row.msgId + ".reaction" + chip.index + ".emoji"
                                anchors.verticalCenter: parent.verticalCenter
                                text: chip.modelData.emoji
                                textFormat: Text.PlainText
                                font.family: Brand.emojiFamily
                                font.pixelSize: 12
                            }
                            Text {
                                visible: chip.modelData.count > 1
                                anchors.verticalCenter: parent.verticalCenter
                                text: chip.modelData.count
                                color: Brand.fg
                                font.family: Brand.fontFamily
                                font.pixelSize: 12
                            }
                        }
                    }
                }
            }
        }
    }

    // Hover actions on the inner side of the bubble, made when the line is first hovered: most bubbles of a long
    // conversation are never hovered, and these with their menu would double what each one costs to make.
    property bool actionsWanted: false
    onHoveredChanged: if (hovered) actionsWanted = true
    Loader {
        id: actionsLoader
        anchors.fill: parent
        active: !row.isSystem && row.actionsWanted
        sourceComponent: Item {
            readonly property alias more: moreButton

            Row {
                id: hoverActions
                objectName: "chat.message." + row.msgId + ".actions"
                enabled: opacity > 0.5
                opacity: row.hovered ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 120 } }
                spacing: 2
                y: frame.y + Math.max(0, (bubble.height - height) / 2)
                x: row.mine ? frame.x - width - 6 : frame.x + frame.width + 6
                layoutDirection: row.mine ? Qt.RightToLeft : Qt.LeftToRight

                HoverAction {
                    id: reactButton
                    objectName: "chat.message." + row.msgId + ".react"
                    visible: row.actions.react
                    glyph: "smiley"
                    tip: "React"
                    onClicked: reactPicker.openAt(reactButton)
                }
                HoverAction {
                    objectName: "chat.message." + row.msgId + ".reply"
                    visible: row.actions.reply
                    glyph: "reply"
                    tip: "Reply"
                    onClicked: row.replyRequested(row.msgId)
                }
                HoverAction {
                    id: moreButton
                    objectName: "chat.message." + row.msgId + ".more"
                    glyph: "chevronDown"
                    tip: "More"
                    onClicked: row.openMore()
                }
            }

            ReactPicker {
                id: reactPicker
                objectName: "chat.message." + row.msgId + ".reactMenu"
                onChosen: emoji => row.reactRequested(row.msgId, emoji)
            }
        }
    }

    function openMore() {
        const entries = ChatRules.moreOf(msgId, type, content, starred, mine, deleted, status);
        if (entries.length === 0)
            return;
        const moreButton = actionsLoader.item.more;
        const p = moreButton.mapToItem(null, mine ? moreButton.width : 0, moreButton.height + 4);
        const width = 220;
        Shell.showGlassMenuAt(row, mine ? p.x - width : p.x, p.y, entries, width).then(function (value) {
            if (value !== undefined)
                controller.choose(msgId, value);
        });
    }

    // The failed mark's own menu: send again or drop.
    function openFailed(mark) {
        const p = mark.mapToItem(null, mark.width, mark.height + 4);
        const width = 160;
        Shell.showGlassMenuAt(row, mine ? p.x - width : p.x, p.y, ChatRules.failedMenu(), width).then(function (value) {
            if (value !== undefined)
                controller.choose(msgId, value);
        });
    }

    // The entry, once per message: fades in, slides from its side and grows about the corner on that side. Made
    // only for a message shown for the first time.
    Component {
        id: entry
        ParallelAnimation {
            running: true
            NumberAnimation { target: frame; property: "opacity"; from: 0; to: 1; duration: 460; easing.type: Easing.OutElastic }
            NumberAnimation { target: frame; property: "scale"; from: 0.86; to: 1; duration: 460; easing.type: Easing.OutElastic }
            NumberAnimation { target: slide; property: "x"; from: row.mine ? 26 : -26; to: 0; duration: 460; easing.type: Easing.OutElastic }
            NumberAnimation { target: slide; property: "y"; from: 10; to: 0; duration: 460; easing.type: Easing.OutElastic }
            onFinished: destroy()
        }
    }

    Component {
        id: plainText
        Text {
            id: plain
            // Measured unwrapped apart: a wrapped text's own implicit width follows its width.
            readonly property real naturalWidth: measure.implicitWidth + 2
            objectName: "chat.message." + row.msgId + ".text"
            width: Math.min(parts.width, naturalWidth)
            text: row.body
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Brand.fg
            font.family: Brand.fontFamily
            font.pixelSize: 15
            Text {
                id: measure
                visible: false
                text: plain.text
                textFormat: Text.PlainText
                font: plain.font
            }
        }
    }
    Component {
        id: linkedText
        RichLinkText {
            objectName: "chat.message." + row.msgId + ".text"
            width: Math.min(parts.width, naturalWidth)
            text: row.body
            selectable: true
            color: Brand.fg
            selectionColor: Qt.rgba(row.accent.r, row.accent.g, row.accent.b, 0.3)
            font.family: Brand.fontFamily
            font.pixelSize: 15
        }
    }

    Component.onCompleted: {
        if (!isSystem && controller.firstShow(msgId))
            entry.createObject(row);
        else
            frame.opacity = 1;
    }
}
