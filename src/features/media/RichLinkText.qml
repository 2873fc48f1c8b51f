import QtQuick
import Kestrivel.Media

// Plain text with its web and e-mail addresses as links; the rest is escaped by the link formatter, so nothing
// in the text is read as markup. Selectable, or plain rich text when not.
Item {
    id: root

    property string text
    property color color: "#111B21"
    property color linkColor: LinkRules.linkColor
    property font font
    property bool selectable: true
    property color selectionColor: Qt.rgba(linkColor.r, linkColor.g, linkColor.b, 0.3)
    property int maximumLineCount: 0
    property int horizontalAlignment: Text.AlignLeft
    // The widest line, for a bubble that sizes itself to its text.
    readonly property real naturalWidth: measure.implicitWidth + 2
    readonly property string html: LinkRules.html(text, linkColor)
    readonly property string hoveredLink: selectable ? edit.hoveredLink : label.hoveredLink

    implicitWidth: naturalWidth
    implicitHeight: selectable ? edit.implicitHeight : label.implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    TextEdit {
        id: edit
        visible: root.selectable
        width: root.width
        text: visible ? root.html : ""
        textFormat: TextEdit.RichText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        horizontalAlignment: root.horizontalAlignment
        color: root.color
        selectionColor: root.selectionColor
        selectedTextColor: root.color
        font: root.font
        onLinkActivated: link => LinkRules.open(link)
    }
    Text {
        id: label
        visible: !root.selectable
        width: root.width
        text: visible ? root.html : ""
        textFormat: Text.RichText
        wrapMode: Text.Wrap
        horizontalAlignment: root.horizontalAlignment
        maximumLineCount: root.maximumLineCount > 0 ? root.maximumLineCount : 100000
        elide: root.maximumLineCount > 0 ? Text.ElideRight : Text.ElideNone
        color: root.color
        font: root.font
        onLinkActivated: link => LinkRules.open(link)
    }
    Text {
        id: measure
        visible: false
        text: root.html
        textFormat: Text.RichText
        font: root.font
    }
}
