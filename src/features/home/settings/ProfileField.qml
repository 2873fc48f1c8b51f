import QtQuick
import Kestrivel.Theme
import Kestrivel.Widgets

// A borderless field of a grouped list, with an optional fixed prefix; multi-line shows 1 to 3 lines.
Item {
    id: field

    property string text
    property string hint
    property string prefix
    property bool multiLine: false
    signal edited(string value)

    width: parent ? parent.width : 320
    implicitHeight: multiLine ? Math.max(1, Math.min(3, input.lineCount)) * input.font.pixelSize * 1.3 + 24 : 48
    height: implicitHeight
    Accessible.role: Accessible.EditableText
    Accessible.name: hint

    // Follows the controller's value without breaking the binding while the user types.
    onTextChanged: if (input.text !== text) input.text = text

    Text {
        id: prefixText
        x: 16
        anchors.verticalCenter: field.multiLine ? undefined : parent.verticalCenter
        y: field.multiLine ? 12 : 0
        visible: field.prefix !== ""
        text: field.prefix
        textFormat: Text.PlainText
        color: Brand.neutral
        font: input.font
    }

    Flickable {
        id: scroller
        anchors.left: prefixText.visible ? prefixText.right : parent.left
        anchors.leftMargin: prefixText.visible ? 2 : 16
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.top: parent.top
        anchors.topMargin: field.multiLine ? 12 : (parent.height - input.implicitHeight) / 2
        height: field.multiLine ? parent.height - 24 : input.implicitHeight
        contentHeight: input.implicitHeight
        clip: true
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds

        TextEdit {
            id: input
            objectName: field.objectName + ".input"
            cursorDelegate: Caret {}
            width: scroller.width
            wrapMode: field.multiLine ? TextEdit.Wrap : TextEdit.NoWrap
            textFormat: TextEdit.PlainText
            color: "#1C1C1E"
            selectByMouse: true
            font.family: Brand.fontFamily
            font.pixelSize: 16
            Keys.onReturnPressed: event => event.accepted = !field.multiLine
            onTextChanged: if (text !== field.text) field.edited(text)
            Component.onCompleted: text = field.text

            Text {
                anchors.fill: parent
                visible: input.text.length === 0
                text: field.hint
                textFormat: Text.PlainText
                color: "#C7C7CC"
                font: input.font
                elide: Text.ElideRight
            }
        }
    }
}
