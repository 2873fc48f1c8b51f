import QtQuick
import QtQuick.Dialogs

// The composer's file picker, in a file of its own: the dialogs' module is loaded by the first attach, not by
// every chat pane (nor by the warm-up's).
FileDialog {
    title: "Attach"
    fileMode: FileDialog.OpenFile
}
