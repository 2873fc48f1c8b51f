// The theme shared by every screen: one accent, one font, the light scheme and the named colours.
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

using namespace Qt::Literals::StringLiterals;

// The light theme's values: the tonal scheme for what the toolkit fills in, and the component settings.
class BrandTheme : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS

#define KV_ROLE(name, argb) \
    Q_PROPERTY(QColor name READ name CONSTANT) \
public: \
    static QColor name() { return QColor::fromRgba(argb); } \
private:

    KV_ROLE(primary, 0xFFE81235u)
    KV_ROLE(onPrimary, 0xFFFFFFFFu)
    KV_ROLE(primaryContainer, 0xFFFFDAD8u)
    KV_ROLE(onPrimaryContainer, 0xFF733333u)
    KV_ROLE(secondary, 0xFF775655u)
    KV_ROLE(onSecondary, 0xFFFFFFFFu)
    KV_ROLE(secondaryContainer, 0xFFFFDAD8u)
    KV_ROLE(onSecondaryContainer, 0xFF5D3F3Eu)
    KV_ROLE(tertiary, 0xFF745A2Eu)
    KV_ROLE(onTertiary, 0xFFFFFFFFu)
    KV_ROLE(tertiaryContainer, 0xFFFFDEABu)
    KV_ROLE(onTertiaryContainer, 0xFF5A4319u)
    KV_ROLE(error, 0xFFBA1A1Au)
    KV_ROLE(onError, 0xFFFFFFFFu)
    KV_ROLE(errorContainer, 0xFFFFDAD6u)
    KV_ROLE(onErrorContainer, 0xFF93000Au)
    KV_ROLE(background, 0xFFFFF8F7u)
    KV_ROLE(onBackground, 0xFF231919u)
    KV_ROLE(surface, 0xFFFFF8F7u)
    KV_ROLE(onSurface, 0xFF231919u)
    KV_ROLE(surfaceVariant, 0xFFF4DDDCu)
    KV_ROLE(onSurfaceVariant, 0xFF524342u)
    KV_ROLE(outline, 0xFF857372u)
    KV_ROLE(outlineVariant, 0xFFD7C1C0u)
    KV_ROLE(shadow, 0xFF000000u)
    KV_ROLE(scrim, 0xFF000000u)
    KV_ROLE(inverseSurface, 0xFF382E2Du)
    KV_ROLE(inverseOnSurface, 0xFFFFEDEBu)
    KV_ROLE(inversePrimary, 0xFFFFB3B1u)
    KV_ROLE(surfaceDim, 0xFFE8D6D5u)
    KV_ROLE(surfaceBright, 0xFFFFF8F7u)
    KV_ROLE(surfaceContainerLowest, 0xFFFFFFFFu)
    KV_ROLE(surfaceContainerLow, 0xFFFFF0EFu)
    KV_ROLE(surfaceContainer, 0xFFFCEAE8u)
    KV_ROLE(surfaceContainerHigh, 0xFFF6E4E3u)
    KV_ROLE(surfaceContainerHighest, 0xFFF0DEDDu)
    KV_ROLE(surfaceTint, 0x00000000u)

    // Component settings of the theme.
    KV_ROLE(pageBackground, 0xFFF6F7FBu)
    KV_ROLE(divider, 0xFFE4E7EBu)
    KV_ROLE(hoverColor, 0x08000000u)     // black at 3 %
    KV_ROLE(highlightColor, 0x0A000000u) // black at 4 %, while pressed
    KV_ROLE(menuFill, 0xFFFFFFFFu)
    KV_ROLE(menuShadow, 0x47000000u)     // black at 28 %
    KV_ROLE(menuText, 0xFF111B21u)
    KV_ROLE(dialogFill, 0xFFFFFFFFu)
    KV_ROLE(tooltipFill, 0xFF2C2C2Eu)
    KV_ROLE(tooltipText, 0xFFFFFFFFu)
#undef KV_ROLE

#define KV_VALUE(type, name, value) \
    Q_PROPERTY(type name READ name CONSTANT) \
public: \
    static constexpr type name() { return value; } \
private:

    KV_VALUE(qreal, menuRadius, 16)
    KV_VALUE(qreal, menuElevation, 18)
    KV_VALUE(qreal, menuVerticalPadding, 6)
    KV_VALUE(qreal, menuTextSize, 14.5)
    KV_VALUE(int, menuTextWeight, 500)
    KV_VALUE(qreal, dialogRadius, 24)
    KV_VALUE(qreal, tooltipRadius, 10)
    KV_VALUE(qreal, tooltipTextSize, 12)
    KV_VALUE(int, tooltipDelay, 500) // ms of hovering before a tooltip shows
    KV_VALUE(int, pageTransition, 300) // ms of a page's fade-forwards transition, in and out
    KV_VALUE(int, dialogFade, 150)     // ms of a dialog's fade in and out
#undef KV_VALUE

public:
    using QObject::QObject;
};

// `Brand`: the accent, the font, the five colour functions and the light theme.
class Brand : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QString emojiFamily READ emojiFamily CONSTANT)
    Q_PROPERTY(QColor fg READ fg CONSTANT)
    Q_PROPERTY(QColor sub READ sub CONSTANT)
    Q_PROPERTY(QColor field READ field CONSTANT)
    Q_PROPERTY(QColor card READ card CONSTANT)
    Q_PROPERTY(QColor panel READ panel CONSTANT)
    Q_PROPERTY(QColor online READ online CONSTANT)
    Q_PROPERTY(QColor danger READ danger CONSTANT)
    Q_PROPERTY(QColor neutral READ neutral CONSTANT)
    Q_PROPERTY(QColor destructive READ destructive CONSTANT)
    Q_PROPERTY(QColor accentLight READ accentLight CONSTANT)
    Q_PROPERTY(BrandTheme *light READ light CONSTANT)

public:
    explicit Brand(QObject *parent = nullptr);

    static QColor accent() { return QColor::fromRgba(0xFFE81235u); }
    static QString fontFamily() { return u"Segoe UI"_s; }
    // Every emoji drawn alone: the colour font where there is one, else the platform's own. Left to the text
    // font's fallback, some emoji come out as black outlines beside coloured ones.
    static QString emojiFamily() { return u"Noto Color Emoji"_s; }
    // Primary text and icons.
    static QColor fg() { return QColor::fromRgba(0xFF111B21u); }
    // Secondary text, time stamps, hints.
    static QColor sub() { return QColor::fromRgba(0xFF667781u); }
    // Fill of input fields and chips.
    static QColor field() { return QColor::fromRgba(0xFFF0F2F5u); }
    // Fill of cards and dialogs.
    static QColor card() { return QColor::fromRgba(0xFFFFFFFFu); }
    // Fill of side panels and the ring around presence dots and story rings: white at 90 %.
    static QColor panel() { return QColor::fromRgba(0xE6FFFFFFu); }

    // Presence, a live call, an answered call and the local network.
    static QColor online() { return QColor::fromRgba(0xFF22C55Eu); }
    // Missed calls, destructive actions and errors.
    static QColor danger() { return QColor::fromRgba(0xFFEF4444u); }
    // The settings' grey: neutral tiles, hints and chevrons.
    static QColor neutral() { return QColor::fromRgba(0xFF8E8E93u); }
    // Destructive entries of menus, alerts and settings.
    static QColor destructive() { return QColor::fromRgba(0xFFFF3B30u); }
    // The light end of the accent's gradients.
    static QColor accentLight() { return QColor::fromRgba(0xFFFF4560u); }

    // The accent of what is shown: WhatsApp's green while the WhatsApp accent is on, else the own red.
    Q_INVOKABLE static QColor accentFor(bool whatsApp) { return whatsApp ? QColor::fromRgba(0xFF1DA851u) : accent(); }

    // The light end of the gradient of the accent shown.
    Q_INVOKABLE static QColor accentLightFor(bool whatsApp)
    {
        return whatsApp ? QColor::fromRgba(0xFF2BD66Fu) : accentLight();
    }

    BrandTheme *light() const { return m_light; }

    // Font sizes are logical pixels, some of them fractional (15.5); QML's pixelSize takes whole pixels only, so
    // such sizes are given as points: `font.pointSize: Brand.points(15.5)`.
    Q_INVOKABLE static qreal points(qreal pixels);

private:
    BrandTheme *m_light;
};
