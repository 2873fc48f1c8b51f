// A deep link, as a second copy, a browser or a QR text hands it on.
#include "core/state/app_state.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString link = QString::fromUtf8(Fuzz::bytes(data, size));
    const std::optional<QString> name = Navigation::deepLinkName(link);
    if (!name)
        return 0;
    FUZZ_CHECK(*name == name->toLower());
    return 0;
}
