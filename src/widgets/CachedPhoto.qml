import QtQuick
import Kestrivel.Widgets

// The photo of one address, decoded at display size. A photo decoded before shows in the first frame; while a
// new one decodes, the previous stays.
Item {
    id: root

    property string url
    property real size: 40
    // True while a decoded photo covers the placeholder.
    readonly property bool shown: front.status === Image.Ready
                                  || (front.status === Image.Loading && previous.status === Image.Ready)

    CachedPhotoController {
        id: ctl
        url: root.url
    }

    Image {
        id: previous
        anchors.fill: parent
        sourceSize: Qt.size(root.size, root.size)
        visible: front.status === Image.Loading
    }

    Image {
        id: front
        anchors.fill: parent
        asynchronous: true
        sourceSize: Qt.size(root.size, root.size)
        source: ctl.source
        onStatusChanged: if (status === Image.Ready)
                             previous.source = source
    }
}
