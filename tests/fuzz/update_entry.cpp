// The name of one entry of a downloaded update archive, checked before anything is unpacked.
#include "core/system/update_archive.h"
#include "fuzz_support.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const bool isLink = data[0] & 1;
    const QString name = QString::fromUtf8(Fuzz::bytes(data + 1, size - 1));
    const QString root = u"/tmp/kestrivel_update/build_48"_s;
    const ArchiveEntryCheck check = checkArchiveEntry(name, isLink, root);
    if (!check.refusal.isEmpty())
        return 0;
    FUZZ_CHECK(!isLink);
    if (check.relativePath.isEmpty()) {
        FUZZ_CHECK(check.directory); // only the folder itself
        return 0;
    }
    // Whatever is written stays below the folder, on this system and on Windows alike.
    FUZZ_CHECK(!check.relativePath.startsWith(u'/') && !check.relativePath.contains(u'\\'));
    FUZZ_CHECK(!check.relativePath.contains(u':'));
    const QStringList parts = check.relativePath.split(u'/');
    FUZZ_CHECK(!parts.contains(u".."_s) && !parts.contains(u"."_s) && !parts.contains(QString()));
    FUZZ_CHECK(QDir::cleanPath(root + u'/' + check.relativePath) == root + u'/' + check.relativePath);
    return 0;
}
