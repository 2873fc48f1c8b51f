import QtQuick
import Kestrivel.Theme
import Kestrivel.Auth

// Six code boxes over one invisible field that takes the typing; the box at the typing position is outlined
// while the field has the focus.
Item {
    id: boxes

    required property LoginFormController form

    readonly property alias input: field

    function focusField() { field.forceActiveFocus() }

    implicitWidth: row.implicitWidth
    implicitHeight: 58

    Row {
        id: row
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 10
        Repeater {
            model: 6
            Rectangle {
                required property int index
                readonly property string digit: index < field.text.length ? field.text.charAt(index) : ""
                readonly property bool current: field.activeFocus && index === Math.min(field.text.length, 5)
                objectName: "login.codeBox." + index
                width: 48
                height: 58
                radius: 14
                color: digit.length > 0 ? Qt.rgba(Brand.accent.r, Brand.accent.g, Brand.accent.b, 0.10)
                                        : Brand.field
                border.width: 2
                border.color: current ? Brand.accent : "transparent"
                Behavior on color { ColorAnimation { duration: 150 } }
                Behavior on border.color { ColorAnimation { duration: 150 } }
                Text {
                    anchors.centerIn: parent
                    text: parent.digit
                    textFormat: Text.PlainText
                    color: Brand.fg
                    font.family: Brand.fontFamily
                    font.pixelSize: 24
                    font.weight: Font.Bold
                }
            }
        }
    }

    TextInput {
        id: field
        objectName: "login.code"
        Accessible.name: "Verification code"
        Accessible.role: Accessible.EditableText
        anchors.fill: row
        opacity: 0
        cursorVisible: false
        maximumLength: 6
        inputMethodHints: Qt.ImhDigitsOnly
        validator: RegularExpressionValidator { regularExpression: boxes.form.codeInput }
        text: boxes.form.code
        onTextEdited: boxes.form.typeCode(text)
        Keys.onReturnPressed: boxes.form.verify()
        Keys.onEnterPressed: boxes.form.verify()
    }

    MouseArea {
        anchors.fill: row
        enabled: field.enabled
        cursorShape: Qt.IBeamCursor
        onClicked: field.forceActiveFocus()
    }
}
