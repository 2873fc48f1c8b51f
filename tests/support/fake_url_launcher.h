#pragma once

#include "url_launcher.h"

#include <QList>

// A browser for tests: keeps every address it was asked to open, opens nothing.
class FakeUrlLauncher : public UrlLauncher
{
    Q_OBJECT
public:
    using UrlLauncher::UrlLauncher;

    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        return result;
    }

    QList<QUrl> opened;
    bool result = true;
};
