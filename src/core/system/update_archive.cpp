/*
 * Turns a downloaded archive into a build folder that is ready to copy: the digest is compared
 * first, then the archive is unpacked and the folder with the program is looked up. Unpacking
 * makes two passes over the same archive. The first turns names into checked relative paths and
 * adds up the declared sizes, and the second writes files from that list. Errors travel as text,
 * with an empty text meaning success.
 */
#include "update_archive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// One checked entry, filled in the first pass and used in the second, so that names are not
// interpreted again when files are written.
struct Entry
{
    QString relativePath; // with '/' separators, no trailing '/'
    bool directory = false;
    QFile::Permissions permissions;
    qint64 size = 0; // as the archive declares it
};

// The program at the top of the archive or in one of its direct folders, where the build folder is looked for.
bool holdsProgram(const QList<Entry> &entries, const QString &program)
{
    // Splitting gives the depth: "Prog" has one part and "build/Prog" two, so both count, while
    // "a/b/Prog" has three and does not. A folder with the program's name is passed over.
    return std::any_of(entries.begin(), entries.end(), [&program](const Entry &e) {
        if (e.directory)
            return false;
        const QStringList parts = e.relativePath.split(u'/');
        return parts.last() == program && parts.size() <= 2;
    });
}

// Returns why the entry is refused, or an empty text after filling the path, kind and permissions
// of `entry`. The size is left for the caller to set.
QString refusal(const QString &rawName, const QuaZipFileInfo64 &info, const QString &root, Entry &entry)
{
    const ArchiveEntryCheck check = checkArchiveEntry(rawName, info.isSymbolicLink(), root);
    if (!check.refusal.isEmpty())
        return check.refusal;
    entry.relativePath = check.relativePath;
    entry.directory = check.directory;
    if (!entry.relativePath.isEmpty())
        entry.permissions = info.getPermissions();
    return {};
}

// Writes the archive's current entry, so `zip` must already stand on the one that `entry`
// describes. An empty path is the root folder, which the caller has made.
QString extract(QuaZip &zip, const QString &root, const Entry &entry)
{
    const QString path = root + u'/' + entry.relativePath;
    if (entry.relativePath.isEmpty())
        return {};
    if (entry.directory)
        return QDir().mkpath(path) ? QString() : u"cannot create "_s + path;
    // An archive need not list a folder before the files in it, so the parent is made here.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return u"cannot create folder for "_s + path;

    QuaZipFile in(&zip);
    if (!in.open(QIODevice::ReadOnly))
        return u"cannot read entry "_s + entry.relativePath;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return u"cannot write "_s + path;
    char buffer[64 * 1024];
    qint64 written = 0;
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0)
            return u"cannot read entry "_s + entry.relativePath;
        if (n == 0)
            break;
        written += n;
        // The first pass counted only declared sizes. Stopping here keeps those totals true for
        // what is really written: an entry that declares 100 bytes fails as soon as more than 100
        // have been read, before the excess is written.
        if (written > entry.size)
            return u"entry larger than it says "_s + entry.relativePath;
        if (out.write(buffer, n) != n)
            return u"cannot write "_s + path;
    }
    out.close();
    in.close();
    // The checksum of the entry is compared when it is closed, so damage shows up only after
    // close().
    if (in.getZipError() != UNZ_OK)
        return u"damaged entry "_s + entry.relativePath;
    // Keep the archive's mode bits (the program must stay executable) but always leave the file
    // writable for the owner, so the next copy over it succeeds.
    if (entry.permissions != QFile::Permissions())
        out.setPermissions(entry.permissions | QFile::ReadOwner | QFile::WriteOwner);
    return {};
}

} // namespace

ArchiveEntryCheck checkArchiveEntry(const QString &rawName, bool isLink, const QString &root)
{
    // Archives made on Windows may use backslashes; they separate folders there, so they count as such.
    QString name = rawName;
    // Done before the checks below so that they see one kind of separator: "a\..\b" becomes
    // "a/../b" and is refused for its ".." part.
    name.replace(u'\\', u'/');
    if (name.isEmpty())
        return {.refusal = u"empty entry name"_s};
    if (name.startsWith(u'/'))
        return {.refusal = u"absolute entry "_s + rawName};
    if (name.contains(u':'))
        return {.refusal = u"drive or stream in entry "_s + rawName};
    if (isLink)
        return {.refusal = u"link entry "_s + rawName};
    const QStringList parts = name.split(u'/', Qt::SkipEmptyParts);
    // Whole parts are compared, so a file called "a..b" passes.
    if (parts.contains(u".."_s))
        return {.refusal = u"parent reference in entry "_s + rawName};
    const QString resolved = QDir::cleanPath(root + u'/' + name);
    ArchiveEntryCheck check;
    check.directory = name.endsWith(u'/');
    if (resolved == root && check.directory)
        return check; // "./": the folder itself
    // The slash in the prefix matters: with root "/tmp/u", the path "/tmp/u2/x" starts with the
    // root's text but is not inside it. A plain "." also ends here, because it resolves to the
    // root without being marked as a folder.
    if (!resolved.startsWith(root + u'/'))
        return {.refusal = u"entry outside the folder "_s + rawName};
    // Skips the root and its slash: with root "/tmp/u" (6 characters), "/tmp/u/bin/app" is cut at
    // 7 and gives "bin/app".
    check.relativePath = resolved.mid(root.size() + 1);
    return check;
}

QString fileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The file is fed to the hash as a device, so a large archive is not held in memory.
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

QString unpackUpdateArchive(const QString &archivePath, const QString &targetDir, const QString &requiredProgram,
                            const ArchiveLimits &limits)
{
    // checkArchiveEntry compares text prefixes, so the root has to be absolute and free of "."
    // parts and trailing slashes.
    const QString root = QDir::cleanPath(QFileInfo(targetDir).absoluteFilePath());
    QuaZip zip(archivePath);
    if (!zip.open(QuaZip::mdUnzip))
        return u"cannot open archive"_s;

    // First every entry is checked, so a refused archive writes nothing at all.
    const qint64 byteLimit = qMin(limits.bytes, QFileInfo(archivePath).size() * limits.ratio);
    qint64 total = 0;
    QList<Entry> entries;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        if (entries.size() >= limits.entries)
            return u"archive has more than %1 entries"_s.arg(limits.entries);
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            return u"cannot read archive"_s;
        Entry entry;
        const QString why = refusal(info.name, info, root, entry);
        if (!why.isEmpty())
            return why;
        entry.size = qint64(info.uncompressedSize);
        total += entry.size;
        // A declared size too large for qint64 turns negative in the conversion, hence the first
        // test.
        if (entry.size < 0 || total > byteLimit)
            return u"archive unpacks to more than %1 bytes"_s.arg(byteLimit);
        entries.append(entry);
    }
    // The loop stops both at the end and on a read error; only the error code tells them apart.
    if (zip.getZipError() != UNZ_OK)
        return u"cannot read archive"_s;
    if (!requiredProgram.isEmpty() && !holdsProgram(entries, requiredProgram))
        return requiredProgram + u" missing in update"_s;

    if (!QDir().mkpath(root))
        return u"cannot create "_s + root;
    // Both passes walk the archive in the same order, which is what pairs entries.at(index) with
    // the current entry. The first pass must therefore append one item for each archive entry,
    // even for the root folder.
    qsizetype index = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile(), ++index) {
        const QString why = extract(zip, root, entries.at(index));
        if (!why.isEmpty())
            return why;
    }
    if (zip.getZipError() != UNZ_OK)
        return u"cannot read archive"_s;
    return {};
}

QString findBuildFolder(const QString &unpackDir, const QString &programFileName)
{
    const QDir dir(unpackDir);
    if (QFileInfo(dir.filePath(programFileName)).isFile())
        return dir.absolutePath();
    // Sorting by name makes the choice repeatable when several folders hold the program: "a" is
    // taken before "b".
    const QStringList subs = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString &sub : subs) {
        const QDir candidate(dir.filePath(sub));
        if (QFileInfo(candidate.filePath(programFileName)).isFile())
            return candidate.absolutePath();
    }
    return {};
}

PreparedBuild prepareBuild(const QString &archivePath, const QString &sha256, const QString &unpackDir,
                           const QString &programFileName)
{
    // Only the length is tested here; 64 characters that are not hexadecimal fail later as a
    // mismatch.
    if (sha256.size() != 64)
        return {.error = u"missing or malformed checksum"_s};
    const QString actual = fileSha256(archivePath);
    if (actual.isEmpty())
        return {.error = u"cannot read archive"_s};
    if (actual != sha256.toLower())
        return {.error = u"checksum mismatch"_s};

    QDir unpack(unpackDir);
    // Files left from an earlier unpack would otherwise mix with the new build and be installed
    // with it.
    if (unpack.exists() && !unpack.removeRecursively())
        return {.error = u"cannot clear "_s + unpackDir};
    const QString error = unpackUpdateArchive(archivePath, unpackDir, programFileName);
    const QString folder = error.isEmpty() ? findBuildFolder(unpackDir, programFileName) : QString();
    if (folder.isEmpty()) {
        // Unpacking may have stopped halfway, so the partial folder is removed.
        unpack.removeRecursively();
        return {.error = !error.isEmpty() ? error : programFileName + u" missing in update"_s};
    }
    return {.folder = folder};
}
