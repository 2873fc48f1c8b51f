import QtQuick
import QtQuick.Controls.Basic as Basic
import Qt5Compat.GraphicalEffects
import Kestrivel.Theme

// The toolkit's pop-up menu as the theme gives it: white, radius 16, a deep soft shadow, 6 above and below.
Basic.Menu {
    id: control
    topPadding: Brand.light.menuVerticalPadding
    bottomPadding: Brand.light.menuVerticalPadding
    font.family: Brand.fontFamily
    font.pointSize: Brand.points(Brand.light.menuTextSize)
    font.weight: Brand.light.menuTextWeight
    // A menu held lower than its entries scrolls them.
    contentItem: ListView {
        implicitHeight: contentHeight
        model: control.contentModel
        interactive: contentHeight > height
        clip: true
        currentIndex: control.currentIndex
        boundsBehavior: Flickable.StopAtBounds
        Basic.ScrollIndicator.vertical: Basic.ScrollIndicator {}
    }
    background: Item {
        implicitWidth: 200
        implicitHeight: 40
        RectangularGlow {
            anchors.fill: parent
            anchors.topMargin: Brand.light.menuElevation / 3
            glowRadius: Brand.light.menuElevation
            cornerRadius: Brand.light.menuRadius + glowRadius
            color: Brand.light.menuShadow
        }
        Rectangle {
            anchors.fill: parent
            radius: Brand.light.menuRadius
            color: Brand.light.menuFill
        }
    }
}
