/*
 * Creates the shared flags on first use and signals a flag only when its value changes.
 */
#include "ui_flags.h"

UiFlags *UiFlags::instance()
{
    // Never deleted, so the pointer stays valid.
    static UiFlags *flags = new UiFlags;
    return flags;
}

void UiFlags::setWhatsAppAccent(bool on)
{
    if (m_whatsAppAccent == on)
        return;
    m_whatsAppAccent = on;
    Q_EMIT whatsAppAccentChanged();
}

void UiFlags::setImageViewerOpen(bool open)
{
    if (m_imageViewerOpen == open)
        return;
    m_imageViewerOpen = open;
    Q_EMIT imageViewerOpenChanged();
}
