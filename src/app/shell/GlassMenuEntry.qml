import QtQuick
import Kestrivel.Shell

// One entry of the frosted menu.
QtObject {
    property var value
    property string label
    property string subtitle
    // Drawn at the right end in the row's colour.
    property url icon
    // A picture before the label, in a 34 x 34 rounded box: a component, or the address of an image.
    property var leading
    property bool selected: false
    property bool destructive: false
}
