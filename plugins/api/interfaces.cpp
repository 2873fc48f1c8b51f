#include "audio_playback.h"
#include "audio_recording.h"
#include "desktop_notifications.h"
#include "realtime_media.h"
#include "screen_info.h"
#include "secure_storage.h"
#include "url_launcher.h"
#include "window_control.h"

bool UrlLauncher::isAllowed(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"mailto")
        return !url.path().isEmpty();
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}
