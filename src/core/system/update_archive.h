#pragma once

#include <QString>
#include <QtGlobal>

// Checking and unpacking a downloaded update archive. Plain functions with no event-loop state, so the
// service runs them on a worker thread.

// The SHA-256 digest of a file in lower-case hexadecimal; empty when the file cannot be read.
QString fileSha256(const QString &path);

// Where one archive entry named `name` goes below the folder `root` (a clean absolute path): its path there
// ('/' separators; empty for the folder itself) and whether it is a folder; or why the archive is refused.
struct ArchiveEntryCheck
{
    QString refusal; // empty when the entry may be written
    QString relativePath;
    bool directory = false;
};
ArchiveEntryCheck checkArchiveEntry(const QString &name, bool isLink, const QString &root);

// Bounds of what an archive may unpack to, checked against its entries before anything is written (and
// each entry is read no further than the size it declares).
struct ArchiveLimits
{
    qsizetype entries = 20000;
    qint64 bytes = qint64(1) << 30; // all entries together
    qint64 ratio = 20;              // all entries together, to the archive's own size
};

// Unpacks `archivePath` into `targetDir` (created when missing). Every entry is checked before anything
// is written: absolute names, drive names, ".." parts, links and names that resolve outside the folder,
// too many entries or too many bytes refuse the whole archive, and so does the lack of an entry
// `requiredProgram` at the top or one folder down, when that is given. Returns the error text, or an empty
// text on success.
QString unpackUpdateArchive(const QString &archivePath, const QString &targetDir,
                            const QString &requiredProgram = {}, const ArchiveLimits &limits = {});

// The folder of an unpacked build that holds `programFileName`: `unpackDir` itself, else its first
// direct sub-folder by name that does; empty when none does.
QString findBuildFolder(const QString &unpackDir, const QString &programFileName);

struct PreparedBuild
{
    QString folder; // set on success
    QString error;  // debug text of the failure
};

// Verifies the archive against `sha256` (64 hexadecimal digits, either case), unpacks it into a fresh
// `unpackDir` and finds the build's folder. Nothing is unpacked unless the digest matches and the archive
// holds the program within the limits; a failure leaves no unpack folder behind.
PreparedBuild prepareBuild(const QString &archivePath, const QString &sha256, const QString &unpackDir,
                           const QString &programFileName);
