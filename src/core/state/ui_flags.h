#pragma once

#include <QObject>

// Process-wide flags that screens share outside AppState: the WhatsApp accent (true exactly while the WhatsApp
// channel is shown) and whether the photo viewer is open (the Escape handler leaves the key to it then).
class UiFlags : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool whatsAppAccent READ whatsAppAccent WRITE setWhatsAppAccent NOTIFY whatsAppAccentChanged)
    Q_PROPERTY(bool imageViewerOpen READ imageViewerOpen WRITE setImageViewerOpen NOTIFY imageViewerOpenChanged)
public:
    static UiFlags *instance();

    bool whatsAppAccent() const { return m_whatsAppAccent; }
    void setWhatsAppAccent(bool on);
    bool imageViewerOpen() const { return m_imageViewerOpen; }
    void setImageViewerOpen(bool open);

Q_SIGNALS:
    void whatsAppAccentChanged();
    void imageViewerOpenChanged();

private:
    UiFlags() = default;
    bool m_whatsAppAccent = false;
    bool m_imageViewerOpen = false;
};
