import QtQuick
import Kestrivel.Widgets

// Nine pulsing placeholder rows for the contacts and call-history panels.
PlaceholderRows {
    verticalPadding: 10
    circleGap: 12
    firstStep: 28
    secondStep: 36
    trailing: false
    pulseGain: 0.06
    Accessible.role: Accessible.Animation
    Accessible.name: "Loading"
}
