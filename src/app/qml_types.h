#pragma once

// The core's types as QML sees them. The core never includes Qt Qml: each type is registered here through a
// foreign wrapper. Objects the state owns are uncreatable (their enums come with them); process-wide services are
// singletons handing out the one instance, which stays owned by C++.
//
// Adding a type: one wrapper below, KESTRIVEL_QML_UNCREATABLE(Name) for an object or model the state hands out,
// KESTRIVEL_QML_SERVICE(Name) for a process-wide object with a static instance().

#include "core/calls/call_controller.h"
#include "core/calls/wa_call_controller.h"
#include "core/lan/lan_service.h"
#include "core/state/app_state.h"
#include "core/state/conversation_filter_model.h"
#include "core/state/conversation_list_model.h"
#include "core/state/message_list_model.h"
#include "core/state/people_models.h"
#include "core/state/status_group_model.h"
#include "core/state/ui_flags.h"
#include "core/system/update_service.h"
#include "core/system/window_service.h"

#include <QJSEngine>
#include <QQmlEngine>

#define KESTRIVEL_QML_UNCREATABLE(Name)                                                                                \
    struct Name##Foreign                                                                                               \
    {                                                                                                                  \
        Q_GADGET                                                                                                       \
        QML_FOREIGN(Name)                                                                                              \
        QML_NAMED_ELEMENT(Name)                                                                                        \
        QML_UNCREATABLE(#Name " comes from the application state")                                                     \
    };

#define KESTRIVEL_QML_SERVICE(Name)                                                                                    \
    struct Name##Foreign                                                                                               \
    {                                                                                                                  \
        Q_GADGET                                                                                                       \
        QML_FOREIGN(Name)                                                                                              \
        QML_NAMED_ELEMENT(Name)                                                                                        \
        QML_SINGLETON                                                                                                  \
    public:                                                                                                            \
        static Name *create(QQmlEngine *, QJSEngine *)                                                                 \
        {                                                                                                              \
            Name *service = Name::instance();                                                                          \
            QJSEngine::setObjectOwnership(service, QJSEngine::CppOwnership);                                           \
            return service;                                                                                            \
        }                                                                                                              \
    };

// Their asynchronous operations are called through AppStateOperations, CallOperations and WaCallOperations.
KESTRIVEL_QML_UNCREATABLE(AppState)
KESTRIVEL_QML_UNCREATABLE(CallController)
KESTRIVEL_QML_UNCREATABLE(WaCallController)
KESTRIVEL_QML_UNCREATABLE(LanService)

// The families of the state, each a CONSTANT property of AppState.
KESTRIVEL_QML_UNCREATABLE(SessionState)
KESTRIVEL_QML_UNCREATABLE(Navigation)
KESTRIVEL_QML_UNCREATABLE(ConversationStore)
KESTRIVEL_QML_UNCREATABLE(Messaging)
KESTRIVEL_QML_UNCREATABLE(Statuses)
KESTRIVEL_QML_UNCREATABLE(Account)

// Models the state hands out.
KESTRIVEL_QML_UNCREATABLE(ConversationListModel)
KESTRIVEL_QML_UNCREATABLE(ConversationFilterModel)
KESTRIVEL_QML_UNCREATABLE(MessageListModel)
KESTRIVEL_QML_UNCREATABLE(PersonListModel)
KESTRIVEL_QML_UNCREATABLE(CallHistoryModel)
KESTRIVEL_QML_UNCREATABLE(StatusGroupModel)

// Records the state hands out as values (`group` of a StatusGroupModel row).
struct StatusGroupForeign
{
    Q_GADGET
    QML_FOREIGN(StatusGroup)
    QML_VALUE_TYPE(statusGroup)
};

// Process-wide services.
KESTRIVEL_QML_SERVICE(WindowService)
KESTRIVEL_QML_SERVICE(UpdateService)
KESTRIVEL_QML_SERVICE(UiFlags)
