import QtQuick
import QtQuick.Controls
import Kestrivel.Theme
import Kestrivel.Widgets

// The client's text field in a dialog: 48 high on the rounded field fill, no outline.
TextField {
    cursorDelegate: Caret {}
    width: parent ? parent.width : implicitWidth
    height: 48
    leftPadding: 14
    rightPadding: 14
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true
    color: Brand.fg
    placeholderTextColor: Brand.sub
    font.family: Brand.fontFamily
    font.pixelSize: 15
    Accessible.name: placeholderText
    background: Rectangle { radius: 14; color: Brand.field }
}
