import QtQuick
import Kestrivel.Widgets
import Kestrivel.Theme

// The delivery channel of the code: WhatsApp or SMS, the chosen one tinted and outlined in its colour.
Rectangle {
    id: toggle

    required property string method

    signal chosen(string value)

    implicitHeight: 52
    radius: 16
    color: Brand.field

    Row {
        anchors.fill: parent
        anchors.margins: 4
        spacing: 4
        Repeater {
            model: [
                { value: "whatsapp", label: "WhatsApp", tint: "#25D366" },
                { value: "sms", label: "SMS", tint: "#0A84FF" }
            ]
            Rectangle {
                id: segment
                required property var modelData
                readonly property bool selected: toggle.method === modelData.value
                readonly property color tint: modelData.tint
                objectName: "login.method." + modelData.value
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData.label
                Accessible.checked: selected
                width: (parent.width - 4) / 2
                height: parent.height
                radius: 12
                color: selected ? Qt.rgba(tint.r, tint.g, tint.b, 0.14) : "transparent"
                border.width: 1.5
                border.color: selected ? tint : "transparent"
                Behavior on color { ColorAnimation { duration: 200 } }
                Behavior on border.color { ColorAnimation { duration: 200 } }

                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    Image {
                        visible: segment.modelData.value === "whatsapp"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        source: "qrc:/qt/qml/Kestrivel/Widgets/images/whatsapp_logo.png"
                        sourceSize: Qt.size(40, 40)
                        smooth: true
                        opacity: segment.selected ? 1 : 0.55
                        Behavior on opacity { NumberAnimation { duration: 200 } }
                    }
                    Glyph {
                        visible: segment.modelData.value === "sms"
                        anchors.verticalCenter: parent.verticalCenter
                        source: "icons/sms.svg"
                        size: 20
                        color: segment.selected ? segment.tint : Brand.sub
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: segment.modelData.label
                        textFormat: Text.PlainText
                        color: segment.selected ? segment.tint : Brand.sub
                        Behavior on color { ColorAnimation { duration: 200 } }
                        font.family: Brand.fontFamily
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: toggle.chosen(segment.modelData.value)
                }
            }
        }
    }
}
