import QtQuick
import Kestrivel.Theme

// A white card of the linking page, its content in a column.
Rectangle {
    default property alias content: inner.data
    width: parent.width
    height: inner.implicitHeight + 36
    radius: 18
    color: Brand.card
    border.width: 1
    border.color: Brand.light.divider
    Column {
        id: inner
        x: 18
        y: 18
        width: parent.width - 36
        spacing: 10
    }
}
