import QtQuick
import Qt5Compat.GraphicalEffects

// One of the sign-in screens' line icons, in a colour.
Item {
    id: icon

    required property string name
    property color color: "black"
    property real size: 20

    implicitWidth: size
    implicitHeight: size

    Image {
        id: glyph
        anchors.fill: parent
        source: "qrc:/qt/qml/Kestrivel/Auth/icons/" + icon.name + ".svg"
        sourceSize: Qt.size(Math.ceil(icon.size * 2), Math.ceil(icon.size * 2))
        smooth: true
        visible: false
    }
    ColorOverlay {
        anchors.fill: glyph
        source: glyph
        color: icon.color
    }
}
