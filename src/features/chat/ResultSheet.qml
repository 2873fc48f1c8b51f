import QtQuick
import QtQuick.Controls
import Kestrivel.Chat
import Kestrivel.Theme
import Kestrivel.Widgets

// The result of a translation or a transcript: the title, a spinner while it runs, then the text to copy or the
// fixed failure line, and Close.
Popup {
    id: sheet

    property string title
    property bool running: true
    property string result
    property ChatPaneController controller
    property color accent: Brand.accent

    parent: Overlay.overlay
    anchors.centerIn: parent
    // No overlay while the pane is built out of a window (the warm-up).
    width: parent ? Math.min(420, parent.width - 48) : 420
    modal: true
    focus: true
    padding: 20
    closePolicy: Popup.CloseOnEscape

    background: Rectangle {
        radius: Brand.light.dialogRadius
        color: Brand.card
    }

    contentItem: Column {
        objectName: "chat.result"
        Accessible.name: sheet.title
        spacing: 14
        // Holds the keyboard and claims Escape from the application's handler: the key closes the sheet alone.
        focus: true
        Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape
        Text {
            objectName: "chat.result.title"
            width: parent.width
            text: sheet.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Brand.fg
            font.family: Brand.fontFamily
            font.pixelSize: 17
            font.bold: true
        }
        IosSpinner {
            objectName: "chat.result.spinner"
            visible: sheet.running
            anchors.horizontalCenter: parent.horizontalCenter
        }
        TextEdit {
            objectName: "chat.result.text"
            visible: !sheet.running && sheet.result !== ""
            width: parent.width
            text: sheet.result
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            color: Brand.fg
            font.family: Brand.fontFamily
            font.pixelSize: 15
        }
        Item {
            visible: !sheet.running && sheet.result !== ""
            width: parent.width
            height: 34
            Row {
                objectName: "chat.result.copy"
                Accessible.role: Accessible.Button
                Accessible.name: "Copy"
                spacing: 6
                Glyph { outlines: "chat"; name: "copy"; size: 18; color: sheet.accent; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    text: "Copy"
                    color: sheet.accent
                    font.family: Brand.fontFamily
                    font.pixelSize: 14
                    font.bold: true
                    anchors.verticalCenter: parent.verticalCenter
                }
                TapHandler { onTapped: sheet.controller.copyText(sheet.result) }
            }
        }
        Text {
            objectName: "chat.result.failed"
            visible: !sheet.running && sheet.result === ""
            width: parent.width
            text: "Could not get a result. Try again."
            wrapMode: Text.Wrap
            color: Brand.sub
            font.family: Brand.fontFamily
            font.pixelSize: 14
        }
        Item {
            width: parent.width
            height: 34
            Text {
                objectName: "chat.result.close"
                Accessible.role: Accessible.Button
                Accessible.name: "Close"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "Close"
                color: sheet.accent
                font.family: Brand.fontFamily
                font.pixelSize: 15
                font.bold: true
                TapHandler { onTapped: sheet.close() }
            }
        }
    }
}
