import QtQuick
import QtQuick.Controls
import Kestrivel.Theme
import Kestrivel.Widgets

// A filled search field without border, the search glyph before the text; an optional spinner at its end.
TextField {
    id: field
    cursorDelegate: Caret {}

    property bool busy: false

    height: 44
    leftPadding: 42
    rightPadding: busy ? 40 : 14
    verticalAlignment: TextInput.AlignVCenter
    color: Brand.fg
    placeholderTextColor: Brand.sub
    font.family: Brand.fontFamily
    font.pixelSize: 15
    selectByMouse: true
    Accessible.role: Accessible.EditableText
    Accessible.name: placeholderText

    background: Rectangle {
        radius: 14
        color: Brand.field
        Glyph {
            outlines: "people"
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            name: "search"
            size: 18
            color: Brand.sub
        }
        IosSpinner {
            objectName: field.objectName + ".spinner"
            visible: field.busy
            width: 18
            height: 18
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
