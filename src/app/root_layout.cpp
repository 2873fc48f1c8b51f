/*
 * Turns the sign-in stage, and for the overlays the call mode, into what the root view shows. A
 * stage number outside the enum, which QML can pass as a plain int, ends at "splash".
 */
#include "root_layout.h"

using namespace Qt::Literals::StringLiterals;

QString screenKeyForStage(AppState::AuthStage stage)
{
    switch (stage) {
    case AppState::AuthStage::Starting:
        return u"splash"_s;
    case AppState::AuthStage::LoggedIn:
        return u"home"_s;
    case AppState::AuthStage::LoggedOut:
    case AppState::AuthStage::WaitingBrowser:
        return u"login"_s;
    }
    return u"splash"_s;
}

bool callOverlaysShown(AppState::AuthStage stage, bool inCallMode)
{
    return stage == AppState::AuthStage::LoggedIn && !inCallMode;
}
