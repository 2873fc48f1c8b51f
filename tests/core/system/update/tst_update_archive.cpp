#include "core/system/update_archive.h"
#include "update_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Verifying and unpacking a downloaded build: digests, layouts, and entries that try to leave the folder.
class UpdateArchiveTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;

    QString archivePath() const { return m_root.filePath(QStringLiteral("update_48.zip")); }
    QString unpackDir() const { return m_root.filePath(QStringLiteral("work/build_48")); }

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
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    static QList<ZipEntry> program(const QString &folder = {})
    {
        return {{folder + QStringLiteral("Kestrivel"), "#!/bin/sh\n", kExecutable},
                {folder + QStringLiteral("data/app.so"), "library"}};
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_root.isValid());
        QDir(m_root.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_root.filePath(QStringLiteral("work"))));
    }

    void digestMustMatchBeforeAnythingIsUnpacked_data()
    {
        QTest::addColumn<QString>("digest");
        QTest::addColumn<QString>("error");
        const QByteArray zip = makeZip(program());
        const QString right = sha256Hex(zip);
        QTest::newRow("missing") << QString() << QStringLiteral("missing or malformed checksum");
        QTest::newRow("63 digits") << right.chopped(1) << QStringLiteral("missing or malformed checksum");
        QTest::newRow("65 digits") << right + u'0' << QStringLiteral("missing or malformed checksum");
        QTest::newRow("another archive's") << sha256Hex("other") << QStringLiteral("checksum mismatch");
        QTest::newRow("upper case") << right.toUpper() << QString();
        QTest::newRow("lower case") << right << QString();
    }

    void digestMustMatchBeforeAnythingIsUnpacked()
    {
        QFETCH(QString, digest);
        QFETCH(QString, error);
        writeArchive(makeZip(program()));
        const PreparedBuild prepared = prepareBuild(archivePath(), digest, unpackDir(), QStringLiteral("Kestrivel"));
        QCOMPARE(prepared.error, error);
        if (error.isEmpty()) {
            QCOMPARE(prepared.folder, unpackDir());
        } else {
            QVERIFY(prepared.folder.isEmpty());
            QVERIFY(!QFileInfo::exists(unpackDir()));
        }
    }

    void buildFolderIsTheTopOrOneFolderDown_data()
    {
        QTest::addColumn<QList<ZipEntry>>("entries");
        QTest::addColumn<QString>("folder"); // relative to the unpack folder; null: none
        QTest::newRow("at the top") << program() << QStringLiteral("");
        QTest::newRow("in one top-level folder")
            << (QList<ZipEntry>{{QStringLiteral("Kestrivel-48/"), {}}} + program(QStringLiteral("Kestrivel-48/")))
            << QStringLiteral("Kestrivel-48");
        QTest::newRow("first folder by name that holds it")
            << (QList<ZipEntry>{{QStringLiteral("c-build/Kestrivel"), "c", kExecutable},
                                {QStringLiteral("a-docs/readme.txt"), "docs"},
                                {QStringLiteral("b-build/Kestrivel"), "b", kExecutable}})
            << QStringLiteral("b-build");
        QTest::newRow("without the program")
            << QList<ZipEntry>{{QStringLiteral("Kestrivel-48/data/app.so"), "library"}} << QString();
        QTest::newRow("two folders down") << program(QStringLiteral("outer/inner/")) << QString();
        QTest::newRow("the Windows program only")
            << QList<ZipEntry>{{QStringLiteral("Kestrivel.exe"), "MZ"}} << QString();
    }

    void buildFolderIsTheTopOrOneFolderDown()
    {
        QFETCH(QList<ZipEntry>, entries);
        QFETCH(QString, folder);
        const QString digest = writeArchive(makeZip(entries));
        const PreparedBuild prepared = prepareBuild(archivePath(), digest, unpackDir(), QStringLiteral("Kestrivel"));
        if (folder.isNull()) {
            QCOMPARE(prepared.error, QStringLiteral("Kestrivel missing in update"));
            QVERIFY(prepared.folder.isEmpty());
            // known from the entries alone: nothing is unpacked
            QVERIFY(!QFileInfo::exists(unpackDir()));
        } else {
            QCOMPARE(prepared.error, QString());
            QCOMPARE(prepared.folder, QDir::cleanPath(unpackDir() + u'/' + folder));
            QVERIFY(QFileInfo(prepared.folder + QStringLiteral("/Kestrivel")).isExecutable());
        }
    }

    // A refused entry fails the whole archive: nothing lands outside, and nothing inside either.
    void entriesLeavingTheFolderRefuseTheArchive_data()
    {
        QTest::addColumn<QList<ZipEntry>>("entries");
        QTest::addColumn<QString>("error");
        const QString outside = QDir(m_root.path()).filePath(QStringLiteral("evil"));
        const QList<ZipEntry> good = program(QStringLiteral("Kestrivel-48/"));
        QTest::newRow("parent reference")
            << good + QList<ZipEntry>{{QStringLiteral("../../evil"), "x"}}
            << QStringLiteral("parent reference in entry ../../evil");
        QTest::newRow("parent reference inside a path")
            << good + QList<ZipEntry>{{QStringLiteral("Kestrivel-48/../../../evil"), "x"}}
            << QStringLiteral("parent reference in entry Kestrivel-48/../../../evil");
        QTest::newRow("backslash parent reference")
            << good + QList<ZipEntry>{{QStringLiteral("..\\..\\evil"), "x"}}
            << QStringLiteral("parent reference in entry ..\\..\\evil");
        QTest::newRow("absolute path") << good + QList<ZipEntry>{{outside, "x"}}
                                       << QStringLiteral("absolute entry ") + outside;
        QTest::newRow("drive name") << good + QList<ZipEntry>{{QStringLiteral("C:evil"), "x"}}
                                    << QStringLiteral("drive or stream in entry C:evil");
        QTest::newRow("link") << good + QList<ZipEntry>{{QStringLiteral("Kestrivel-48/up"), "../..", {}, true}}
                              << QStringLiteral("link entry Kestrivel-48/up");
        QTest::newRow("file through a link")
            << QList<ZipEntry>{{QStringLiteral("up"), "..", {}, true}, {QStringLiteral("up/evil"), "x"}} + good
            << QStringLiteral("link entry up");
    }

    void entriesLeavingTheFolderRefuseTheArchive()
    {
        QFETCH(QList<ZipEntry>, entries);
        QFETCH(QString, error);
        const QString digest = writeArchive(makeZip(entries));
        const PreparedBuild prepared = prepareBuild(archivePath(), digest, unpackDir(), QStringLiteral("Kestrivel"));
        QCOMPARE(prepared.error, error);
        QVERIFY(prepared.folder.isEmpty());
        QCOMPARE(filesUnder(m_root.path()), QStringList{archivePath()});
    }

    // An archive that would unpack to far more than it weighs, or to too many files, is refused from its
    // entries: nothing is written, and the program's absence is found before any unpacking.
    void boundedBeforeAnythingIsWritten_data()
    {
        QTest::addColumn<QList<ZipEntry>>("entries");
        QTest::addColumn<qsizetype>("maxEntries");
        QTest::addColumn<QString>("error"); // a prefix
        const QList<ZipEntry> good = program(QStringLiteral("Kestrivel-48/"));
        const ZipEntry zeros{QStringLiteral("Kestrivel-48/data/blob"), QByteArray(8 * 1024 * 1024, '\0')};
        QTest::newRow("more than 20 times the archive")
            << good + QList<ZipEntry>{zeros} << qsizetype(20000) << QStringLiteral("archive unpacks to more than ");
        QTest::newRow("no program, the rest too large")
            << QList<ZipEntry>{zeros} << qsizetype(20000) << QStringLiteral("archive unpacks to more than ");
        QList<ZipEntry> many = good;
        for (int i = 0; i < 20; ++i)
            many.append({QStringLiteral("Kestrivel-48/data/f%1").arg(i), "x"});
        QTest::newRow("too many entries") << many << qsizetype(16) << QStringLiteral("archive has more than 16 entries");
        QTest::newRow("entries within the limit") << many << qsizetype(22) << QString();
        QTest::newRow("no program") << QList<ZipEntry>{{QStringLiteral("Kestrivel-48/data/app.so"), "library"}}
                                    << qsizetype(20000) << QStringLiteral("Kestrivel missing in update");
    }

    void boundedBeforeAnythingIsWritten()
    {
        QFETCH(QList<ZipEntry>, entries);
        QFETCH(qsizetype, maxEntries);
        QFETCH(QString, error);
        writeArchive(makeZip(entries));
        ArchiveLimits limits;
        limits.entries = maxEntries;
        const QString target = m_root.filePath(QStringLiteral("work/out"));
        const QString why = unpackUpdateArchive(archivePath(), target, QStringLiteral("Kestrivel"), limits);
        if (error.isEmpty()) {
            QCOMPARE(why, QString());
            QVERIFY(QFileInfo::exists(target + QStringLiteral("/Kestrivel-48/Kestrivel")));
            return;
        }
        QVERIFY2(why.startsWith(error), qPrintable(why));
        QCOMPARE(filesUnder(m_root.path()), QStringList{archivePath()});
    }

    void aNewUnpackReplacesTheOldFolder()
    {
        QVERIFY(QDir().mkpath(unpackDir() + QStringLiteral("/stale")));
        QFile stale(unpackDir() + QStringLiteral("/stale/Kestrivel"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        const QString digest = writeArchive(makeZip(program(QStringLiteral("Kestrivel-48/"))));
        const PreparedBuild prepared = prepareBuild(archivePath(), digest, unpackDir(), QStringLiteral("Kestrivel"));
        QCOMPARE(prepared.error, QString());
        QCOMPARE(prepared.folder, unpackDir() + QStringLiteral("/Kestrivel-48"));
        QVERIFY(!QFileInfo::exists(unpackDir() + QStringLiteral("/stale")));
    }

    void damagedArchiveFails()
    {
        QByteArray zip = makeZip(program());
        zip.truncate(zip.size() / 2);
        const QString digest = writeArchive(zip);
        const PreparedBuild prepared = prepareBuild(archivePath(), digest, unpackDir(), QStringLiteral("Kestrivel"));
        QVERIFY(!prepared.error.isEmpty());
        QVERIFY(prepared.folder.isEmpty());
    }
};

QTEST_GUILESS_MAIN(UpdateArchiveTest)
#include "tst_update_archive.moc"
