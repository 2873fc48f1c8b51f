import QtQuick
import Kestrivel.Chat

// The hover actions beside a bubble (react, reply, more) and the reaction picker.
Item {
    // The message this draws for (a MessageBubble).
    required property Item message
    // The bubble the actions stand beside.
    required property Item frameItem
    required property Item bubbleItem

    readonly property alias more: moreButton

    Row {
        id: hoverActions
        objectName: "chat.message." + message.msgId + ".actions"
        enabled: opacity > 0.5
        opacity: message.hovered ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
        spacing: 2
        y: frameItem.y + Math.max(0, (bubbleItem.height - height) / 2)
        x: message.mine ? frameItem.x - width - 6 : frameItem.x + frameItem.width + 6
        layoutDirection: message.mine ? Qt.RightToLeft : Qt.LeftToRight

        HoverAction {
            id: reactButton
            objectName: "chat.message." + message.msgId + ".react"
            visible: message.actions.react
            glyph: "smiley"
            tip: "React"
            onClicked: reactPicker.openAt(reactButton)
        }
        HoverAction {
            objectName: "chat.message." + message.msgId + ".reply"
            visible: message.actions.reply
            glyph: "reply"
            tip: "Reply"
            onClicked: message.replyRequested(message.msgId)
        }
        HoverAction {
            id: moreButton
            objectName: "chat.message." + message.msgId + ".more"
            glyph: "chevronDown"
            tip: "More"
            onClicked: message.openMore()
        }
    }

    ReactPicker {
        id: reactPicker
        objectName: "chat.message." + message.msgId + ".reactMenu"
        onChosen: emoji => message.reactRequested(message.msgId, emoji)
    }
}
