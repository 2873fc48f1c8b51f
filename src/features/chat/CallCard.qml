import QtQuick
import Kestrivel.Widgets
import Kestrivel.Chat
import Kestrivel.Theme

// The card of a call message: the arrow in its tinted tile, the title and the talk time or outcome.
Row {
    id: callCard

    // ChatRules.callCardOf: {title, line, glyph, tone}
    property var card: ({})
    property color accent

    readonly property color toneColor: card.tone === "missed" ? Brand.danger : card.tone === "answered" ? Brand.online : accent

    spacing: 10

    Rectangle {
        width: 40
        height: 40
        radius: 20
        color: Qt.rgba(callCard.toneColor.r, callCard.toneColor.g, callCard.toneColor.b, 0.14)
        Glyph {
            outlines: "chat"
            objectName: callCard.objectName + ".glyph"
            Accessible.name: name
            anchors.centerIn: parent
            name: callCard.card.glyph || ""
            size: 20
            stroke: 2.2
            color: callCard.toneColor
        }
    }
    Column {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            objectName: callCard.objectName + ".title"
            text: callCard.card.title || ""
            color: Brand.fg
            font.family: Brand.fontFamily
            font.pixelSize: 15
            font.bold: true
        }
        Text {
            objectName: callCard.objectName + ".line"
            text: callCard.card.line || ""
            color: Brand.sub
            font.family: Brand.fontFamily
            font.pixelSize: 13
        }
    }
}
