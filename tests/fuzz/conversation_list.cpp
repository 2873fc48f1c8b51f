// The conversation list: the list reply as the API client hands it on, the list cache written from it, and the
// bare array of the cache as read at start.
#include "core/api/api_client.h"
#include "core/models/conv.h"
#include "fuzz_support.h"

#include <QJsonDocument>

using namespace Qt::Literals::StringLiterals;

namespace {

std::optional<QList<Conv>> readReply(const QByteArray &body, QByteArrayView *listText)
{
    const ApiResult reply = ApiClient::interpret(200, body);
    if (!reply.ok())
        return std::nullopt;
    return Conv::listFromReply(reply.rawBody(), "conversations"_L1, listText);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = Fuzz::bytes(data, size).toByteArray();

    // The cache keeps the reply's list as received; read back at the next start it gives the same list.
    const ApiResult reply = ApiClient::interpret(200, body);
    if (reply.ok()) {
        QByteArrayView listText;
        if (const auto list = Conv::listFromReply(reply.rawBody(), "conversations"_L1, &listText)) {
            for (const Conv &c : *list)
                (void)c.preview();
            if (!listText.isNull() && listText != "null") {
                const auto cached = Conv::listFromJson(listText.toByteArray());
                FUZZ_CHECK(cached && *cached == *list);
            }
        }
    }

    // A bare list, read as the cache and as the same list inside a reply.
    const auto cached = Conv::listFromJson(body);
    if (!cached)
        return 0;
    // Malformed text the lenient reader still takes need not read the same inside a reply; only a well-formed
    // list must.
    if (QJsonDocument::fromJson(body.startsWith("\xEF\xBB\xBF") ? body.sliced(3) : body).isNull())
        return 0;
    // A byte-order mark may open a text, not a member inside one.
    const QByteArray list = body.startsWith("\xEF\xBB\xBF") ? body.sliced(3) : body;
    QByteArrayView listText;
    const auto received = readReply("{\"conversations\":" + list + '}', &listText);
    FUZZ_CHECK(!received || *received == *cached); // none only when nested one level too deep
    return 0;
}
