import QtQuick
import QtQuick.Controls

// A tooltip of the item it is declared in, after 600 ms of hovering. Its own instance rather than the shared
// attached one, so a row or panel that goes while its tip shows leaves no tip behind pointing at it.
ToolTip {
    property bool shown: false

    visible: shown && text !== ""
    delay: 600
}
