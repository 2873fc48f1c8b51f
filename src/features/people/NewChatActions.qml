import QtQuick
import QtQuick.Dialogs
import Kestrivel.App
import Kestrivel.Theme
import Kestrivel.Shell
import Kestrivel.People

// The new-chat tools: my QR and scanning, a new contact by number, and the AI assistant.
Rectangle {
    id: block

    required property AppState appState
    // The dialog's operations.
    required property AppStateOperations operations

    implicitHeight: rows.implicitHeight + 8
    radius: 16
    color: "#F4F5F7"

    NewChatTools { id: tools }

    readonly property var myQrPage: ({ source: "qrc:/qt/qml/Kestrivel/People/MyQrDialog.qml",
                                       properties: { appState: block.appState } })

    function toast(text) {
        Shell.showSnack(block, text);
    }

    function scan() {
        Shell.openRoute(block, "qrc:/qt/qml/Kestrivel/People/ScanSheet.qml").then(function (choice) {
            if (choice === "mine")
                block.operations.openPage(block.myQrPage);
            else if (choice === "file")
                picker.open();
            else if (choice === "paste")
                block.paste();
        });
    }
    function paste() {
        Shell.openRoute(block, "qrc:/qt/qml/Kestrivel/People/PasteDialog.qml",
                        { prefill: tools.pastePrefill(), webHost: block.appState.webHost }).then(function (text) {
            if (text !== undefined && text !== null && text.trim() !== "")
                block.openText(text.trim());
        });
    }
    function readPicture(file) {
        const picture = tools.readPicture(file);
        if (picture.empty)
            return;
        if (picture.text === "")
            block.toast("No QR code found in that picture");
        else
            block.openText(picture.text.trim());
    }
    function openText(text) {
        block.operations.openFromQr(text).then(function (message) {
            block.toast(message || "Done");
        });
    }
    function openAi() {
        block.operations.openAiBot().then(function (error) {
            if (error)
                block.toast(error);
        });
    }

    FileDialog {
        id: picker
        objectName: "newChat.picker"
        title: "Scan a QR from a photo or screenshot"
        fileMode: FileDialog.OpenFile
        nameFilters: ["Pictures (*.png *.jpg *.jpeg *.gif *.bmp *.webp)", "All files (*)"]
        onAccepted: block.readPicture(selectedFile)
    }

    Column {
        id: rows
        y: 4
        width: parent.width

        ActionRow {
            objectName: "newChat.scan"
            title: "My QR & scan"
            subtitle: "Show your QR or scan someone else"
            glyph: "scanQr"
            from: Brand.accentLight
            to: "#C90F2D"
            onTapped: block.scan()
        }
        ActionRow {
            objectName: "newChat.newContact"
            title: "New contact"
            subtitle: "Add by name & number"
            glyph: "personPlus"
            from: "#34D399"
            to: "#16A34A"
            onTapped: Shell.openRoute(block, "qrc:/qt/qml/Kestrivel/People/AddContactDialog.qml",
                                      { appState: block.appState })
        }
        ActionRow {
            objectName: "newChat.ai"
            title: "Kestrivel AI"
            subtitle: "Your smart AI assistant"
            glyph: "sparkles"
            from: "#C084FC"
            to: "#7C3AED"
            onTapped: block.openAi()
        }
    }
}
