#pragma once

// What the chat screen tests add to the screen-test base: a message by its id and a message sent to alice from
// outside the window.

#include "support/screen_test.h"

#include <QJsonObject>

#include <optional>

using namespace Qt::Literals::StringLiterals;

class ChatScreenFixture : public ScreenTest
{
protected:
    static std::optional<Msg> byId(ScreenHarness &h, qint64 id)
    {
        for (const Msg &m : messages(h)->rows()) {
            if (m.id == id)
                return m;
        }
        return std::nullopt;
    }

    qint64 sendToAlice(const QString &who, QJsonObject body)
    {
        body.insert(u"from"_s, who);
        body.insert(u"to"_s, u"alice"_s);
        return m_service.control(u"send"_s, body).value(u"message"_s).toObject().value(u"id"_s).toInteger();
    }
};
