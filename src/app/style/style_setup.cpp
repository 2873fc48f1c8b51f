/*
 * Sets the process-wide Controls style, default locale, palette and font in one pass; repeated
 * calls do nothing. Colours and font family come from static functions, so no theme object has to
 * exist yet. Call it after the QGuiApplication is created and before any QML using Controls is
 * loaded, because the style cannot change later.
 */
#include "style_setup.h"

#include "brand.h"

#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>
#include <QQuickStyle>

#include <mutex>

using namespace Qt::Literals::StringLiterals;


void applyApplicationStyle()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QQuickStyle::setStyle(u"Kestrivel.Style"_s);
        // A default-constructed QLocale now formats as US English whatever the system language is.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

        // Only what the brand's own colours leave to the toolkit takes these: selection, default dialog text, plain
        // controls.
        using T = BrandTheme;
        QPalette p;
        // setColor() without a colour group writes the active, inactive and disabled groups alike.
        p.setColor(QPalette::Window, T::pageBackground());
        p.setColor(QPalette::WindowText, T::onSurface());
        p.setColor(QPalette::Base, T::surfaceContainerLowest());
        p.setColor(QPalette::AlternateBase, T::surfaceContainerLow());
        p.setColor(QPalette::Text, T::onSurface());
        p.setColor(QPalette::PlaceholderText, T::onSurfaceVariant());
        p.setColor(QPalette::Button, T::surfaceContainerHigh());
        p.setColor(QPalette::ButtonText, T::onSurface());
        p.setColor(QPalette::BrightText, T::onPrimary());
        p.setColor(QPalette::Highlight, T::primary());
        p.setColor(QPalette::HighlightedText, T::onPrimary());
        p.setColor(QPalette::Link, T::primary());
        p.setColor(QPalette::ToolTipBase, T::tooltipFill());
        p.setColor(QPalette::ToolTipText, T::tooltipText());
        p.setColor(QPalette::Light, T::surfaceContainerLow());
        p.setColor(QPalette::Midlight, T::surfaceContainerHigh());
        p.setColor(QPalette::Mid, T::outlineVariant());
        p.setColor(QPalette::Dark, T::outline());
        p.setColor(QPalette::Shadow, T::shadow());
        QGuiApplication::setPalette(p);
        // Starting from the current application font changes only the family and keeps its size
        // and weight.
        QFont font = QGuiApplication::font();
        font.setFamily(Brand::fontFamily());
        QGuiApplication::setFont(font);
    });
}
