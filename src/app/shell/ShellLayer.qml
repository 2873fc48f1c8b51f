import QtQuick
import Kestrivel.Shell

// The overlay layer over a page stack: routes open above the snack bar.
ShellHost {
    id: host

    objectName: "app.overlay"

    SnackBar {
        z: -1
        snack: host.snack
    }
}
