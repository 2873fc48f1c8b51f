#include "root_layout.h"

QString screenKeyForStage(AppState::AuthStage stage)
{
    switch (stage) {
    case AppState::AuthStage::Starting:
        return QStringLiteral("splash");
    case AppState::AuthStage::LoggedIn:
        return QStringLiteral("home");
    case AppState::AuthStage::LoggedOut:
    case AppState::AuthStage::WaitingBrowser:
        return QStringLiteral("login");
    }
    return QStringLiteral("splash");
}

bool callOverlaysShown(AppState::AuthStage stage, bool inCallMode)
{
    return stage == AppState::AuthStage::LoggedIn && !inCallMode;
}
