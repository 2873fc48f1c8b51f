import QtQuick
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
    signal editRequested(var msgId)
    signal toolRequested(var msgId, string action)
    signal reactRequested(var msgId, string emoji)
    signal starRequested(var msgId)
    signal deleteRequested(var msgId, bool forEveryone)
    signal photoOpened(string url, var title)

    readonly property bool mine: senderId === controller.myId
    readonly property var actions: ChatRules.actionsOf(msgId, mine, type, deleted)
    readonly property string body: ChatRules.bubbleBody(type, deleted, content)
    readonly property var mediaMark: ChatRules.placeholderOf(body)
    readonly property var chips: ChatRules.chipsOf(reactions, controller.myId)
    readonly property bool hovered: line.hovered
    readonly property real maxBubble: Math.min(520, width - 120)
    readonly property real innerMax: maxBubble - 24

    objectName: "chat.message." + msgId
    Accessible.name: body !== "" ? body : ChatRules.footerTime(createdAt)
    Accessible.role: Accessible.ListItem
    implicitHeight: isSystem ? systemLine.implicitHeight + 12 : frame.height + (chips.length > 0 ? 18 : 0) + 6

    // The line of the message, the full width: hovering anywhere over it shows the actions.
    HoverHandler {
        id: line
        enabled: !row.isSystem
    }

    Text {
        id: systemLine
        objectName: "chat.message.system"
        visible: row.isSystem
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 40)
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: row.content === null || row.content === undefined ? "" : row.content
        textFormat: Text.PlainText
        color: Brand.sub
        font.family: Brand.fontFamily
        font.pixelSize: 13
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

                Text {
                    id: nameText
                    readonly property real naturalWidth: implicitWidth
                    objectName: "chat.message." + row.msgId + ".sender"
                    visible: row.isGroupChat && !row.mine && row.senderName !== null && row.senderName !== undefined
                             && row.senderName !== ""
                    width: Math.min(implicitWidth, row.innerMax)
                    elide: Text.ElideRight
                    text: visible ? row.senderName : ""
                    textFormat: Text.PlainText
                    color: row.accent
                    font.family: Brand.fontFamily
                    font.pixelSize: 13
                    font.bold: true
                }

                QuoteBox {
                    readonly property real naturalWidth: Math.min(row.innerMax, implicitWidth)
                    objectName: "chat.message." + row.msgId + ".quote"
                    visible: row.replyToId !== null && row.replyToId !== undefined && !row.deleted
                    width: parent.width
                    accent: row.accent
                    name: row.replySenderName === null || row.replySenderName === undefined || row.replySenderName === ""
                          ? "Message" : row.replySenderName
                    text: ChatRules.replyQuote(row.replyType, row.replyContent)
                }

                Row {
                    readonly property real naturalWidth: implicitWidth
                    objectName: "chat.message." + row.msgId + ".deleted"
                    visible: row.deleted
                    spacing: 6
                    ChatGlyph { name: "noEntry"; size: 16; color: Brand.sub; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        text: "This message was deleted"
                        font.italic: true
                        color: Brand.sub
                        font.family: Brand.fontFamily
                        font.pixelSize: 14
                    }
                }

                CallCard {
                    readonly property real naturalWidth: implicitWidth
                    objectName: "chat.message." + row.msgId + ".call"
                    visible: !row.deleted && row.isCall
                    card: visible ? ChatRules.callCardOf(row.content, row.mine) : ({})
                    accent: row.accent
                }

                Item {
                    id: photo
                    readonly property real naturalWidth: Math.min(300, row.innerMax)
                    readonly property bool shown: !row.deleted && row.type === "image" && row.fileUrl !== null
                                                  && row.fileUrl !== undefined && row.fileUrl !== ""
                    objectName: "chat.message." + row.msgId + ".photo"
                    Accessible.name: "Photo"
                    Accessible.role: Accessible.Graphic
                    visible: shown
                    width: naturalWidth
                    height: picture.status === Image.Error ? 96 : 220
                    Image {
                        id: picture
                        anchors.fill: parent
                        source: photo.shown ? row.fileUrl : ""
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        cache: true
                        sourceSize.width: 600
                        visible: status !== Image.Error
                    }
                    Rectangle {
                        objectName: "chat.message." + row.msgId + ".photoBroken"
                        visible: picture.status === Image.Error
                        anchors.fill: parent
                        radius: 12
                        color: "#F2F3F6"
                        ChatGlyph { anchors.centerIn: parent; name: "broken"; size: 30; color: Brand.sub }
                    }
                    TapHandler { onTapped: row.photoOpened(row.fileUrl, row.senderName) }
                }

                VoicePlayer {
                    readonly property real naturalWidth: 260
                    objectName: "chat.message." + row.msgId + ".voice"
                    Accessible.name: "Voice message"
                    visible: !row.deleted && row.isAudio && row.fileUrl !== null && row.fileUrl !== undefined
                             && row.fileUrl !== ""
                    width: 260
                    url: visible ? row.fileUrl : ""
                    seconds: row.duration
                    accent: row.accent
                }

                FileChip {
                    readonly property real naturalWidth: Math.min(row.innerMax, implicitWidth)
                    objectName: "chat.message." + row.msgId + ".video"
                    visible: !row.deleted && row.type === "video" && row.fileUrl !== null && row.fileUrl !== undefined
                             && row.fileUrl !== ""
                    width: Math.min(parent.width, implicitWidth)
                    glyph: "video"
                    label: row.fileName ? row.fileName : "Video"
                    accent: row.accent
                    onOpened: row.controller.openExternally(row.fileUrl)
                }

                FileChip {
                    readonly property real naturalWidth: Math.min(row.innerMax, implicitWidth)
                    objectName: "chat.message." + row.msgId + ".file"
                    visible: !row.deleted && row.type === "file" && row.fileUrl !== null && row.fileUrl !== undefined
                             && row.fileUrl !== ""
                    width: Math.min(parent.width, implicitWidth)
                    glyph: "doc"
                    label: row.fileName ? row.fileName : "File"
                    accent: row.accent
                    onOpened: row.controller.openExternally(row.fileUrl)
                }

                Row {
                    id: mediaRow
                    readonly property real naturalWidth: Math.min(row.innerMax, implicitWidth)
                    // What the two lines may take beside the tile.
                    readonly property real linesMax: row.innerMax - 50
                    objectName: "chat.message." + row.msgId + ".media"
                    visible: row.mediaMark.shown
                    spacing: 10
                    Rectangle {
                        width: 40
                        height: 40
                        radius: 12
                        color: Qt.rgba(row.accent.r, row.accent.g, row.accent.b, 0.12)
                        ChatGlyph { anchors.centerIn: parent; name: row.mediaMark.glyph; size: 20; color: row.accent }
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

                // The text with its web and e-mail addresses as links; everything else stays plain text.
                RichLinkText {
                    id: textBody
                    objectName: "chat.message." + row.msgId + ".text"
                    visible: row.body !== "" && !row.mediaMark.shown
                    width: Math.min(parent.width, naturalWidth)
                    text: visible ? row.body : ""
                    selectable: true
                    color: Brand.fg
                    selectionColor: Qt.rgba(row.accent.r, row.accent.g, row.accent.b, 0.3)
                    font.family: Brand.fontFamily
                    font.pixelSize: 15
                }

                // The preview of the first web address of a text message.
                LinkPreviewCard {
                    readonly property real naturalWidth: visible ? 300 : 0
                    objectName: "chat.message." + row.msgId + ".linkPreview"
                    url: row.type === "text" && !row.deleted ? LinkRules.firstUrlOf(row.body) : ""
                    cardWidth: Math.min(300, row.innerMax)
                    width: implicitWidth
                    height: implicitHeight
                    onDark: false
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
                        ChatGlyph {
                            objectName: "chat.message." + row.msgId + ".lan"
                            visible: row.viaLan
                            anchors.verticalCenter: parent.verticalCenter
                            name: "radio"
                            size: 13
                            color: "#22C55E"
                        }
                        ChatGlyph {
                            objectName: "chat.message." + row.msgId + ".star"
                            visible: row.starred
                            anchors.verticalCenter: parent.verticalCenter
                            name: "star"
                            size: 13
                            filled: true
                            color: "#F5B301"
                        }
                        Text {
                            objectName: "chat.message." + row.msgId + ".edited"
                            visible: row.edited && !row.deleted
                            text: "edited"
                            color: Brand.sub
                            font.family: Brand.fontFamily
                            font.pixelSize: 11
                        }
                        Text {
                            objectName: "chat.message." + row.msgId + ".time"
                            text: ChatRules.footerTime(row.createdAt)
                            color: Brand.sub
                            font.family: Brand.fontFamily
                            font.pixelSize: 11
                        }
                        ChatGlyph {
                            readonly property var look: ChatRules.statusLook(row.status)
                            objectName: "chat.message." + row.msgId + ".status"
                            Accessible.name: look.glyph
                            visible: row.mine
                            anchors.verticalCenter: parent.verticalCenter
                            name: look.glyph
                            color: look.color
                            size: 15
                            TapHandler {
                                enabled: row.mine && row.status === "failed"
                                onTapped: row.openFailed(parent)
                            }
                        }
                    }
                }
            }
        }

        // Reactions hang over the lower edge, near the end on the sender's side.
        Row {
            objectName: "chat.message." + row.msgId + ".reactions"
            visible: row.chips.length > 0
            spacing: 4
            y: bubble.height - 6
            x: row.mine ? Math.max(0, bubble.width - width - 12) : 12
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
            if (value === undefined)
                return;
            switch (value) {
            case "copy": controller.copyText(controller.contentOf(msgId)); break;
            case "edit": row.editRequested(msgId); break;
            case "star": row.starRequested(msgId); break;
            case "del_me": row.deleteRequested(msgId, false); break;
            case "del_all": row.deleteRequested(msgId, true); break;
            case "retry": controller.retry(msgId); break;
            case "discard": controller.discard(msgId); break;
            default: row.toolRequested(msgId, value); break;
            }
        });
    }

    // The failed mark's own menu: send again or drop.
    function openFailed(mark) {
        const p = mark.mapToItem(null, mark.width, mark.height + 4);
        const width = 160;
        Shell.showGlassMenuAt(row, mine ? p.x - width : p.x, p.y, ChatRules.failedMenu(), width).then(function (value) {
            if (value === "retry")
                controller.retry(msgId);
            else if (value === "discard")
                controller.discard(msgId);
        });
    }

    // The entry, once per message: fades in, slides from its side and grows about the corner on that side.
    ParallelAnimation {
        id: entry
        NumberAnimation { target: frame; property: "opacity"; from: 0; to: 1; duration: 460; easing.type: Easing.OutElastic }
        NumberAnimation { target: frame; property: "scale"; from: 0.86; to: 1; duration: 460; easing.type: Easing.OutElastic }
        NumberAnimation { target: slide; property: "x"; from: row.mine ? 26 : -26; to: 0; duration: 460; easing.type: Easing.OutElastic }
        NumberAnimation { target: slide; property: "y"; from: 10; to: 0; duration: 460; easing.type: Easing.OutElastic }
    }

    Component.onCompleted: {
        if (!isSystem && controller.firstShow(msgId))
            entry.start();
        else
            frame.opacity = 1;
    }
}
