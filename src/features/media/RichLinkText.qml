import QtQuick
import Kestrivel.Media
import Kestrivel.Shell
import Kestrivel.Theme

// Plain text with its web and e-mail addresses as links; the rest is escaped by the link formatter, so nothing
// in the text is read as markup. Selectable, with a copy menu on the right button, or plain rich text when not.
// Only links take presses, so taps on the rest reach whatever lies under the text.
Item {
    id: root

    property string text
    property color color: Brand.fg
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
        objectName: root.objectName + ".edit"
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

        HoverHandler {
            id: editHover
            cursorShape: LinkRules.cursorShapeOver(edit.linkAt(editHover.point.position.x, editHover.point.position.y),
                                                   true)
        }
        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: (eventPoint, button) => root.openCopyMenu(eventPoint.scenePosition)
        }
    }
    Text {
        id: label
        objectName: root.objectName + ".label"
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

        HoverHandler {
            id: labelHover
            cursorShape: LinkRules.cursorShapeOver(label.linkAt(labelHover.point.position.x,
                                                                labelHover.point.position.y), false)
        }
    }
    Text {
        id: measure
        visible: false
        text: root.html
        textFormat: Text.RichText
        font: root.font
    }

    // The copy menu at a window position; the selection it acts on is the one at the right click.
    function openCopyMenu(point) {
        const start = edit.selectionStart;
        const end = edit.selectionEnd;
        const entries = LinkRules.copyMenuEntries(end - start, edit.length);
        if (entries.length === 0)
            return;
        Shell.showGlassMenuAt(root, point.x, point.y, entries).then(function (value) {
            if (value === "copy") {
                edit.select(start, end);
                edit.copy();
            } else if (value === "selectAll") {
                edit.selectAll();
            }
        });
    }
}
