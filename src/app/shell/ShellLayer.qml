import QtQuick
import Kestrivel.Shell

// The overlay layer over a page stack: routes open above the snack bar.
ShellHost {
    id: host

    objectName: "app.overlay"

    // Built when the first bar shows, not at startup: its glow's effects module would delay the first frame.
    Loader {
        z: -1
        anchors.fill: parent
        active: host.snack.serial > 0
        asynchronous: false
        sourceComponent: Item {
            property alias bar: bar

            SnackBar {
                id: bar
                snack: host.snack
                // Made as the first bar shows: it starts hidden so that this bar fades in like the later ones.
                ready: false
            }
        }
        onLoaded: item.bar.ready = true
    }
}
