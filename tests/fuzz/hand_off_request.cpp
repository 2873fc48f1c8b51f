// One chunk received on the loopback hand-off port: a second copy's message or a browser's request.
#include "core/state/app_state.h"
#include "core/system/single_instance.h"
#include "fuzz_support.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray chunk = Fuzz::bytes(data, size).toByteArray();
    const SingleInstance::Request request = SingleInstance::readRequest(chunk);
    // What a web page fetches behind the user's back changes nothing.
    FUZZ_CHECK(request.bringToFront || !request.push);
    if (request.push)
        FUZZ_CHECK(request.push->toLower().startsWith(u"kestrivel://"));
    if (request.reply.isEmpty())
        return 0;

    // A browser request: it only ever names a user, and the chat link it makes opens that user.
    static const QRegularExpression chatLink(u"\\Akestrivel://chat/([A-Za-z0-9_.-]+)\\z"_s);
    if (request.push) {
        const QRegularExpressionMatch m = chatLink.match(*request.push);
        FUZZ_CHECK(m.hasMatch());
        FUZZ_CHECK(Navigation::deepLinkName(*request.push) == m.captured(1).toLower());
    }
    const QByteArray body = SingleInstance::handOffReplyBody();
    FUZZ_CHECK(request.reply.endsWith("\r\n\r\n" + body));
    FUZZ_CHECK(request.reply.contains("Content-Length: " + QByteArray::number(body.size()) + "\r\n"));
    return 0;
}
