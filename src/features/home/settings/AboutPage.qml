import QtQuick
import Kestrivel.Theme
import Kestrivel.Settings
import Kestrivel.Shell

// The product's logo, name and version, and the web site's pages, each opened in the default browser.
IosPage {
    id: about
    objectName: "about"
    title: "About"

    SettingsController { id: controller }

    Item {
        width: parent.width
        height: 132
        BrandLogo {
            objectName: "about.logo"
            anchors.centerIn: parent
            size: 84
            glow: true
        }
    }

    Column {
        width: parent.width
        spacing: 4
        Text {
            objectName: "about.name"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Kestrivel"
            color: Brand.fg
            font.family: Brand.fontFamily
            font.pixelSize: 26
            font.weight: Font.Black
        }
        Text {
            objectName: "about.version"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Version " + controller.version + " · Windows"
            color: Brand.neutral
            font.family: Brand.fontFamily
            font.pixelSize: 15
        }
    }

    IosGroup {
        IosRow {
            objectName: "about.website"
            icon: "globe"; tileColor: "#007AFF"; title: "Website"
            value: controller.webHost
            action: () => controller.openSite("")
        }
        IosRow {
            objectName: "about.privacy"
            icon: "document_text"; tileColor: Brand.neutral; title: "Privacy policy"
            action: () => controller.openSite("/privacy.html")
        }
        IosRow {
            objectName: "about.terms"
            icon: "document"; tileColor: Brand.neutral; title: "Terms of service"
            action: () => controller.openSite("/terms.html")
        }
        IosRow {
            objectName: "about.contact"
            icon: "envelope"; tileColor: "#34C759"; title: "Contact us"
            action: () => controller.openSite("/contact.html")
        }
    }
}
