#pragma once

#include "core/state/app_state.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The chats panel's menus: a conversation row's menu and the header's menu, each choice by its value. What opens
// a page is left to the panel, which owns the pages.
class SidebarController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged REQUIRED)
public:
    using QObject::QObject;

    AppState *state() const { return m_state; }
    void setState(AppState *state);

    // "pin", "mute" or "delete" on the conversation the row menu was opened on.
    Q_INVOKABLE void chooseRow(int convId, const QString &value);
    // "new", "qr", "refresh" (of the channel shown when the menu opened) or "settings".
    Q_INVOKABLE void chooseMenu(const QString &value, bool openedOnWa);

Q_SIGNALS:
    void stateChanged();
    void newChatAsked();
    void myQrAsked();

private:
    QPointer<AppState> m_state;
};
