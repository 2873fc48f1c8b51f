import QtQuick

// Placeholder root until the application shell arrives: the page background and the product name.
Rectangle {
    id: root
    anchors.fill: parent
    color: "#F6F7FB"

    Text {
        anchors.centerIn: parent
        text: "Kestrivel"
        color: "#111B21"
        font.family: "Segoe UI"
        font.pixelSize: 28
        font.weight: Font.DemiBold
    }
}
