// The message list reply of a conversation, as the API client hands it on.
#include "core/api/api_client.h"
#include "core/models/msg.h"
#include "fuzz_support.h"

#include <QSet>

using namespace Qt::Literals::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = Fuzz::bytes(data, size).toByteArray();
    const ApiResult reply = ApiClient::interpret(200, body);
    if (!reply.ok())
        return 0;
    const auto list = Msg::listFromReply(reply.rawBody(), "messages"_L1);
    if (!list)
        return 0;
    for (const Msg &m : *list) {
        FUZZ_CHECK(m.createdAt.isValid());
        // A map from emoji to users: each emoji once.
        QSet<QString> emoji;
        for (const auto &[key, users] : m.reactions) {
            FUZZ_CHECK(!emoji.contains(key));
            emoji.insert(key);
        }
    }
    return 0;
}
