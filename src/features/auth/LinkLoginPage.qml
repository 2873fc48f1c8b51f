import QtQuick
import QtQuick.Controls
import Kestrivel.App
import Kestrivel.Theme
import Kestrivel.Shell
import Kestrivel.Widgets
import Kestrivel.Auth

// Signing in through the phone app: a QR code the phone scans, or the code the phone shows typed here.
Rectangle {
    id: page

    required property AppState appState
    property bool startOnCode: false

    readonly property color accent: Brand.accent
    readonly property color ink: Brand.fg
    readonly property color secondary: Brand.sub
    readonly property color errorRed: "#E11D48"

    objectName: "link"
    color: Brand.light.pageBackground

    LinkLoginController {
        id: link
        state: page.appState
        startOnCode: page.startOnCode
        onDone: page.finish()
    }

    // The code field takes the focus once the page is on top.
    StackView.onActivated: if (link.codeTab && !link.awaiting) codeField.forceActiveFocus()

    function finish() {
        if (page.StackView.view && page.StackView.status !== StackView.Inactive)
            page.StackView.view.pop(null);
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, card.height + 56)
        boundsBehavior: Flickable.DragAndOvershootBounds
        clip: true

        Rectangle {
            id: card
            objectName: "link.card"
            width: Math.min(440, scroller.width - 56)
            height: body.implicitHeight + 56
            x: (scroller.width - width) / 2
            y: Math.max(28, (scroller.height - height) / 2)
            radius: 28
            color: Brand.card
            border.width: 1
            border.color: Brand.light.divider

            Column {
                id: body
                x: 28
                y: 28
                width: parent.width - 56
                spacing: 18

                Item {
                    width: parent.width
                    height: 44
                    Rectangle {
                        id: back
                        objectName: "link.back"
                        Accessible.role: Accessible.Button
                        Accessible.name: "Back"
                        width: 40
                        height: 40
                        radius: 20
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        color: backArea.containsMouse ? Brand.field : "transparent"
                        Glyph {
                            anchors.centerIn: parent
                            source: "icons/back.svg"
                            size: 22
                            color: page.ink
                        }
                        MouseArea {
                            id: backArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: if (page.StackView.view) page.StackView.view.pop()
                        }
                    }
                    BrandLogo {
                        anchors.centerIn: parent
                        size: 38
                    }
                }

                Text {
                    objectName: "link.title"
                    Accessible.name: text
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "Link with your phone"
                    textFormat: Text.PlainText
                    color: page.ink
                    font.family: Brand.fontFamily
                    font.pixelSize: 26
                    font.weight: Font.Black
                }

                Rectangle {
                    width: parent.width
                    height: 48
                    radius: 24
                    color: Brand.field
                    Row {
                        anchors.fill: parent
                        anchors.margins: 4
                        Repeater {
                            model: [
                                { code: false, label: "Scan QR", icon: "qr", name: "link.tabQr" },
                                { code: true, label: "Use code", icon: "pin", name: "link.tabCode" }
                            ]
                            Rectangle {
                                id: tab
                                required property var modelData
                                readonly property bool shown: link.codeTab === modelData.code
                                objectName: modelData.name
                                Accessible.role: Accessible.PageTab
                                Accessible.name: modelData.label
                                Accessible.selected: shown
                                width: parent.width / 2
                                height: parent.height
                                radius: height / 2
                                color: shown ? page.accent : "transparent"
                                Behavior on color { ColorAnimation { duration: 220 } }
                                Row {
                                    anchors.centerIn: parent
                                    spacing: 8
                                    Glyph {
                                        anchors.verticalCenter: parent.verticalCenter
                                        source: "icons/" + tab.modelData.icon + ".svg"
                                        size: 18
                                        color: tab.shown ? "white" : page.secondary
                                    }
                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: tab.modelData.label
                                        textFormat: Text.PlainText
                                        color: tab.shown ? "white" : page.secondary
                                        Behavior on color { ColorAnimation { duration: 220 } }
                                        font.family: Brand.fontFamily
                                        font.pixelSize: 15
                                        font.weight: Font.DemiBold
                                    }
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: link.showTab(tab.modelData.code)
                                }
                            }
                        }
                    }
                }

                // The tab's view; a change of tab or of the code tab's state fades the new view in.
                Item {
                    id: views
                    width: parent.width
                    height: link.codeTab ? (link.awaiting ? awaitingView.implicitHeight : codeView.implicitHeight)
                                         : qrView.implicitHeight
                    readonly property string key: link.codeTab ? (link.awaiting ? "awaiting" : "code") : "qr"
                    onKeyChanged: fade.restart()
                    NumberAnimation { id: fade; target: views; property: "opacity"; from: 0; to: 1; duration: 260 }

                    LinkQrView {
                        id: qrView
                        visible: !link.codeTab
                        width: parent.width
                        controller: link
                    }

                    Column {
                        id: codeView
                        objectName: "link.codeView"
                        visible: link.codeTab && !link.awaiting
                        width: parent.width
                        spacing: 16

                        TextField {
                            id: codeField
                            objectName: "link.code"
                            Accessible.name: "Link code"
                            // Empty, the caret stands where the hint begins, not over its middle.
                            cursorDelegate: Caret {
                                id: codeCaret
                                objectName: "link.codeCaret"
                                transform: Translate {
                                    x: codeField.length === 0 ? codeHint.x - codeCaret.x - codeCaret.width - 3 : 0
                                }
                            }
                            width: parent.width
                            height: 64
                            horizontalAlignment: TextInput.AlignHCenter
                            verticalAlignment: TextInput.AlignVCenter
                            color: page.ink
                            font.family: Brand.fontFamily
                            font.pixelSize: 28
                            font.weight: Font.Black
                            font.letterSpacing: 4
                            inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhNoPredictiveText
                            maximumLength: 9
                            validator: RegularExpressionValidator { regularExpression: link.codeInput }
                            text: link.code
                            onTextEdited: link.code = text
                            onTextChanged: cursorPosition = length
                            onAccepted: if (!link.busy) link.redeem()
                            onVisibleChanged: if (visible) forceActiveFocus()
                            background: Rectangle {
                                radius: 16
                                color: Brand.field
                                // The hint stays while the field is empty, focused or not.
                                Text {
                                    id: codeHint
                                    objectName: "link.codeHint"
                                    anchors.centerIn: parent
                                    visible: codeField.length === 0
                                    text: "XXXX-XXXX"
                                    textFormat: Text.PlainText
                                    color: "#A0AAB2"
                                    font: codeField.font
                                }
                            }
                        }

                        Text {
                            objectName: "link.error"
                            Accessible.name: text
                            visible: link.error.length > 0
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: link.error
                            textFormat: Text.PlainText
                            color: page.errorRed
                            font.family: Brand.fontFamily
                            font.pixelSize: 14
                            font.weight: Font.Medium
                        }

                        Rectangle {
                            objectName: "link.redeem"
                            Accessible.role: Accessible.Button
                            Accessible.name: "Link"
                            width: parent.width
                            height: 52
                            radius: 26
                            color: page.accent
                            enabled: !link.busy
                            Text {
                                anchors.centerIn: parent
                                visible: !link.busy
                                text: "Link"
                                textFormat: Text.PlainText
                                color: "white"
                                font.family: Brand.fontFamily
                                font.pixelSize: 16
                                font.weight: Font.Bold
                            }
                            IosSpinner {
                                anchors.centerIn: parent
                                visible: link.busy
                                color: "white"
                                strokeWidth: 2
                            }
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: link.redeem()
                            }
                        }

                        Text {
                            objectName: "link.codeHelp"
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: TextBalance.width(text, font, parent.width)
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: "On your phone open Kestrivel > Settings > Linked devices > Link by code, then type the code shown there."
                            textFormat: Text.PlainText
                            color: page.secondary
                            font.family: Brand.fontFamily
                            font.pixelSize: 14
                        }
                    }

                    Column {
                        id: awaitingView
                        objectName: "link.awaiting"
                        visible: link.codeTab && link.awaiting
                        width: parent.width
                        spacing: 14

                        Item { width: 1; height: 6 }
                        IosSpinner {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 44
                            height: 44
                            color: page.accent
                        }
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: "Approve on your phone"
                            textFormat: Text.PlainText
                            color: page.ink
                            font.family: Brand.fontFamily
                            font.pixelSize: 18
                            font.weight: Font.Bold
                        }
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: "Tap \"Yes, it is me\" on the prompt in Kestrivel."
                            textFormat: Text.PlainText
                            color: page.secondary
                            font.family: Brand.fontFamily
                            font.pixelSize: 14
                        }
                        Text {
                            visible: link.error.length > 0
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: link.error
                            textFormat: Text.PlainText
                            color: page.errorRed
                            font.family: Brand.fontFamily
                            font.pixelSize: 14
                        }
                    }
                }
            }
        }
    }
}
