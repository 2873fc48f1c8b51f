/*
 * Tests the step between a downloaded zip and a build folder ready to install. Each case builds an
 * archive in memory with makeZip, writes it to a temporary folder and passes it to prepareBuild,
 * or straight to unpackUpdateArchive where the limits matter. The result is either a folder that
 * holds the program or an error text. The refusal cases also look at the disk, because an archive
 * has to be turned down before any of it is written. All cases share one temporary root, which
 * init() empties before each row.
 */
#include "core/system/update_archive.h"
#include "update_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Verifying and unpacking a downloaded build: digests, layouts, and entries that try to leave the folder.
class UpdateArchiveTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;

    QString archivePath() const { return m_root.filePath(u"update_48.zip"_s); }
    // Lies two levels below the root, so an entry that climbs out of it by two steps would still
    // land inside the root, where filesUnder() can find it.
    QString unpackDir() const { return m_root.filePath(u"work/build_48"_s); }

    // Returns the SHA-256 of the bytes written, which callers pass on as the expected digest. A
    // write error aborts through qFatal, because QVERIFY returns without a value and cannot be
    // used in a function that returns one.
    QString writeArchive(const QByteArray &zip)
    {
        QFile file(archivePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(zip) != zip.size())
            qFatal("cannot write the test archive");
        return sha256Hex(zip);
    }

    QStringList filesUnder(const QString &folder) const
    {
        QStringList files;
        // Hidden and System are included so that dot files and dangling links show up as well;
        // without them a leftover could go unnoticed.
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    // The smallest build that is accepted: an executable and one data file. `folder` is put in
    // front of the names as it is, so it must end with a slash.
    static QList<ZipEntry> program(const QString &folder = {})
    {
        return {{folder + u"Kestrivel"_s, "#!/bin/sh\n", kExecutable},
                {folder + u"data/app.so"_s, "library"}};
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_root.isValid());
        // Removes the root folder itself along with its contents; the mkpath below creates it
        // again together with work.
        QDir(m_root.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_root.filePath(u"work"_s)));
    }

    void digestMustMatchBeforeAnythingIsUnpacked_data()
    {
        QTest::addColumn<QString>("digest");
        QTest::addColumn<QString>("error");
        const QByteArray zip = makeZip(program());
        const QString right = sha256Hex(zip);
        QTest::newRow("missing") << QString() << u"missing or malformed checksum"_s;
        // A SHA-256 digest has 64 hex digits, so one fewer or one more is reported as malformed
        // and not as a mismatch.
        QTest::newRow("63 digits") << right.chopped(1) << u"missing or malformed checksum"_s;
        QTest::newRow("65 digits") << right + u'0' << u"missing or malformed checksum"_s;
        // Well formed but computed from other bytes, so it gets past the format check and fails in
        // the comparison.
        QTest::newRow("another archive's") << sha256Hex("other") << u"checksum mismatch"_s;
        // Hex digits are compared without regard to case.
        QTest::newRow("upper case") << right.toUpper() << QString();
        QTest::newRow("lower case") << right << QString();
    }

    void digestMustMatchBeforeAnythingIsUnpacked()
    {
        QFETCH(QString, digest);
        QFETCH(QString, error);
        // The digest comes from a separate makeZip call in the data function, so the accepted rows
        // rely on equal entries giving identical archive bytes.
        writeArchive(makeZip(program()));
        const PreparedBuild prepared = prepareBuild(archivePath(), digest, unpackDir(), u"Kestrivel"_s);
        QCOMPARE(prepared.error, error);
        if (error.isEmpty()) {
            QCOMPARE(prepared.folder, unpackDir());
        } else {
            QVERIFY(prepared.folder.isEmpty());
            // The unpack folder must not even have been created.
            QVERIFY(!QFileInfo::exists(unpackDir()));
        }
    }

    void buildFolderIsTheTopOrOneFolderDown_data()
    {
        QTest::addColumn<QList<ZipEntry>>("entries");
        QTest::addColumn<QString>("folder"); // relative to the unpack folder; null: none
        // This string is empty but not null. The test tells the two apart with isNull(): empty
        // means the unpack folder itself, null means that no build is found.
        QTest::newRow("at the top") << program() << u""_s;
        QTest::newRow("in one top-level folder")
            << (QList<ZipEntry>{{u"Kestrivel-48/"_s, {}}} + program(u"Kestrivel-48/"_s))
            << u"Kestrivel-48"_s;
        // Names decide, not the order in the archive: c-build comes first in the zip, a-docs sorts
        // first but lacks the program, so b-build is chosen.
        QTest::newRow("first folder by name that holds it")
            << (QList<ZipEntry>{{u"c-build/Kestrivel"_s, "c", kExecutable},
                                {u"a-docs/readme.txt"_s, "docs"},
                                {u"b-build/Kestrivel"_s, "b", kExecutable}})
            << u"b-build"_s;
        QTest::newRow("without the program")
            << QList<ZipEntry>{{u"Kestrivel-48/data/app.so"_s, "library"}} << QString();
        // The program sits in outer/inner, one level deeper than the search goes.
        QTest::newRow("two folders down") << program(u"outer/inner/"_s) << QString();
        // The program name must match in full, so Kestrivel.exe does not stand in for Kestrivel.
        QTest::newRow("the Windows program only")
            << QList<ZipEntry>{{u"Kestrivel.exe"_s, "MZ"}} << QString();
    }

    void buildFolderIsTheTopOrOneFolderDown()
    {
        QFETCH(QList<ZipEntry>, entries);
        QFETCH(QString, folder);
        const QString digest = writeArchive(makeZip(entries));
        const PreparedBuild prepared = prepareBuild(archivePath(), digest, unpackDir(), u"Kestrivel"_s);
        if (folder.isNull()) {
            QCOMPARE(prepared.error, u"Kestrivel missing in update"_s);
            QVERIFY(prepared.folder.isEmpty());
            // known from the entries alone: nothing is unpacked
            QVERIFY(!QFileInfo::exists(unpackDir()));
        } else {
            QCOMPARE(prepared.error, QString());
            // cleanPath removes the trailing slash that is left when `folder` is empty, so
            // ".../build_48/" compares equal to ".../build_48".
            QCOMPARE(prepared.folder, QDir::cleanPath(unpackDir() + u'/' + folder));
            // The execute permission stored in the zip has to survive unpacking.
            QVERIFY(QFileInfo(prepared.folder + u"/Kestrivel"_s).isExecutable());
        }
    }

    // A refused entry fails the whole archive: nothing lands outside, and nothing inside either.
    void entriesLeavingTheFolderRefuseTheArchive_data()
    {
        QTest::addColumn<QList<ZipEntry>>("entries");
        QTest::addColumn<QString>("error");
        // An absolute path, but inside the temporary root, so a file written there would be seen
        // by the final listing and removed with the root.
        const QString outside = QDir(m_root.path()).filePath(u"evil"_s);
        // A complete build goes with each bad entry, so the refusal cannot come from a missing
        // program.
        const QList<ZipEntry> good = program(u"Kestrivel-48/"_s);
        QTest::newRow("parent reference")
            << good + QList<ZipEntry>{{u"../../evil"_s, "x"}}
            << u"parent reference in entry ../../evil"_s;
        // Starts inside the build folder: from work/build_48/Kestrivel-48 three steps up lead to
        // the root, the same place as the row above.
        QTest::newRow("parent reference inside a path")
            << good + QList<ZipEntry>{{u"Kestrivel-48/../../../evil"_s, "x"}}
            << u"parent reference in entry Kestrivel-48/../../../evil"_s;
        // Backslashes count as separators on every platform, even where they are legal in file
        // names.
        QTest::newRow("backslash parent reference")
            << good + QList<ZipEntry>{{u"..\\..\\evil"_s, "x"}}
            << u"parent reference in entry ..\\..\\evil"_s;
        QTest::newRow("absolute path") << good + QList<ZipEntry>{{outside, "x"}}
                                       << u"absolute entry "_s + outside;
        // There is no slash after the colon, so a check for absolute paths alone would not be
        // certain to catch it.
        QTest::newRow("drive name") << good + QList<ZipEntry>{{u"C:evil"_s, "x"}}
                                    << u"drive or stream in entry C:evil"_s;
        // The last field marks the entry as a link, and its content is the link's target.
        QTest::newRow("link") << good + QList<ZipEntry>{{u"Kestrivel-48/up"_s, "../..", {}, true}}
                              << u"link entry Kestrivel-48/up"_s;
        // The link comes before the file that would be written through it, and the error names the
        // link.
        QTest::newRow("file through a link")
            << QList<ZipEntry>{{u"up"_s, "..", {}, true}, {u"up/evil"_s, "x"}} + good
            << u"link entry up"_s;
    }

    void entriesLeavingTheFolderRefuseTheArchive()
    {
        QFETCH(QList<ZipEntry>, entries);
        QFETCH(QString, error);
        const QString digest = writeArchive(makeZip(entries));
        const PreparedBuild prepared = prepareBuild(archivePath(), digest, unpackDir(), u"Kestrivel"_s);
        QCOMPARE(prepared.error, error);
        QVERIFY(prepared.folder.isEmpty());
        // The archive itself must be the only file under the root, which covers both the unpack
        // folder and the places outside it.
        QCOMPARE(filesUnder(m_root.path()), QStringList{archivePath()});
    }

    // An archive that would unpack to far more than it weighs, or to too many files, is refused from its
    // entries: nothing is written, and the program's absence is found before any unpacking.
    void boundedBeforeAnythingIsWritten_data()
    {
        QTest::addColumn<QList<ZipEntry>>("entries");
        QTest::addColumn<qsizetype>("maxEntries");
        QTest::addColumn<QString>("error"); // a prefix
        const QList<ZipEntry> good = program(u"Kestrivel-48/"_s);
        // Eight MiB of zeros compress to very little. With a factor of 20 the archive must weigh
        // less than about 419,430 bytes for 8,388,608 to be too much, so the size rows depend on
        // makeZip compressing.
        const ZipEntry zeros{u"Kestrivel-48/data/blob"_s, QByteArray(8 * 1024 * 1024, '\0')};
        QTest::newRow("more than 20 times the archive")
            << good + QList<ZipEntry>{zeros} << qsizetype(20000) << u"archive unpacks to more than "_s;
        // Both faults are present, and the expected text fixes which is reported: the size comes
        // before the missing program.
        QTest::newRow("no program, the rest too large")
            << QList<ZipEntry>{zeros} << qsizetype(20000) << u"archive unpacks to more than "_s;
        QList<ZipEntry> many = good;
        // With the two entries of `good` this makes 22, which is over the limit of 16 in one row
        // and exactly at the limit in the next, so the limit itself is still allowed.
        for (int i = 0; i < 20; ++i)
            many.append({u"Kestrivel-48/data/f%1"_s.arg(i), "x"});
        QTest::newRow("too many entries") << many << qsizetype(16) << u"archive has more than 16 entries"_s;
        QTest::newRow("entries within the limit") << many << qsizetype(22) << QString();
        QTest::newRow("no program") << QList<ZipEntry>{{u"Kestrivel-48/data/app.so"_s, "library"}}
                                    << qsizetype(20000) << u"Kestrivel missing in update"_s;
    }

    void boundedBeforeAnythingIsWritten()
    {
        QFETCH(QList<ZipEntry>, entries);
        QFETCH(qsizetype, maxEntries);
        QFETCH(QString, error);
        writeArchive(makeZip(entries));
        // Only the entry count is overridden; the size rows run against the default limits.
        ArchiveLimits limits;
        limits.entries = maxEntries;
        const QString target = m_root.filePath(u"work/out"_s);
        const QString why = unpackUpdateArchive(archivePath(), target, u"Kestrivel"_s, limits);
        if (error.isEmpty()) {
            QCOMPARE(why, QString());
            QVERIFY(QFileInfo::exists(target + u"/Kestrivel-48/Kestrivel"_s));
            return;
        }
        // Compares the start only, since the size message goes on with text that the table leaves
        // out.
        QVERIFY2(why.startsWith(error), qPrintable(why));
        QCOMPARE(filesUnder(m_root.path()), QStringList{archivePath()});
    }

    void aNewUnpackReplacesTheOldFolder()
    {
        // The old folder holds a file with the program's name, so if it survived it would be a
        // second candidate for the build folder.
        QVERIFY(QDir().mkpath(unpackDir() + u"/stale"_s));
        QFile stale(unpackDir() + u"/stale/Kestrivel"_s);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        const QString digest = writeArchive(makeZip(program(u"Kestrivel-48/"_s)));
        const PreparedBuild prepared = prepareBuild(archivePath(), digest, unpackDir(), u"Kestrivel"_s);
        QCOMPARE(prepared.error, QString());
        QCOMPARE(prepared.folder, unpackDir() + u"/Kestrivel-48"_s);
        QVERIFY(!QFileInfo::exists(unpackDir() + u"/stale"_s));
    }

    void damagedArchiveFails()
    {
        QByteArray zip = makeZip(program());
        // A zip keeps its directory of entries at the end, so cutting off the second half removes
        // it. The digest is taken from the shortened bytes, so the checksum passes and the failure
        // has to come from reading the archive.
        zip.truncate(zip.size() / 2);
        const QString digest = writeArchive(zip);
        const PreparedBuild prepared = prepareBuild(archivePath(), digest, unpackDir(), u"Kestrivel"_s);
        QVERIFY(!prepared.error.isEmpty());
        QVERIFY(prepared.folder.isEmpty());
    }
};

QTEST_GUILESS_MAIN(UpdateArchiveTest)
#include "tst_update_archive.moc"
