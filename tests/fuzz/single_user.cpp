// A single user object: the signed-in user as the sign-in reply and the stored session give it, and a person
// as the people lookups give it.
#include "core/api/me.h"
#include "core/models/person.h"
#include "fuzz_support.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text = Fuzz::bytes(data, size).toByteArray();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return 0;
    const Me me = Me::fromJson(doc.object(), RawJsonObject(text));
    (void)Person::fromJson(doc.object(), RawJsonObject(text));
    (void)Person::fromJson(doc.object());

    // The stored session keeps the user as toJson writes it: read back, it is the same user.
    const QByteArray stored = me.toJson();
    const QJsonDocument storedDoc = QJsonDocument::fromJson(stored, &error);
    FUZZ_CHECK(error.error == QJsonParseError::NoError && storedDoc.isObject());
    FUZZ_CHECK(Me::fromJson(storedDoc.object(), RawJsonObject(stored)) == me);
    return 0;
}
