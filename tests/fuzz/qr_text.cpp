// A scanned or pasted QR text.
#include "core/state/app_state.h"
#include "fuzz_support.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

// Reads arbitrary text as a QR request and checks that it yields a device token or a user name,
// never both, each in its permitted form.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(Fuzz::bytes(data, size));
    const Navigation::QrRequest qr = Navigation::readQrText(text);
    FUZZ_CHECK(qr.deviceToken.isEmpty() || qr.userName.isEmpty());
    // \A and \z tie the match to the whole text; $ would also accept a trailing line break.
    static const QRegularExpression token(u"\\A[A-Za-z0-9]+\\z"_s);
    static const QRegularExpression userName(u"\\A[A-Za-z0-9_.]{3,32}\\z"_s);
    if (!qr.deviceToken.isEmpty())
        FUZZ_CHECK(token.match(qr.deviceToken).hasMatch());
    // Neither field need be set, so unrecognised text ends here too.
    if (qr.userName.isEmpty())
        return 0;
    FUZZ_CHECK(userName.match(qr.userName).hasMatch());
    // The chat link made of the name opens that very name.
    FUZZ_CHECK(Navigation::deepLinkName(u"kestrivel://chat/"_s + qr.userName) == qr.userName.toLower());
    return 0;
}
