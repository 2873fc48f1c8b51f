import QtQuick
import Kestrivel.Widgets

Item {
    anchors.fill: parent
    Aurora {
        objectName: "art.aurora"
        x: 0
        y: 0
        width: parent.width / 2
        height: parent.height
    }
    DoodleWallpaper {
        objectName: "art.doodles"
        x: parent.width / 2
        y: 0
        width: parent.width / 2
        height: parent.height
    }
}
