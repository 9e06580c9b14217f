// What the assembly makes of each source just before it goes into the
// image, looked at folder by folder with the folder held open.

#include "burn/AssemblyItems.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace assembly;

class TestSourceCheck : public QObject {
    Q_OBJECT
private slots:
    void sourcesAcrossFoldersAreJudgedAsByPath();
};

void TestSourceCheck::sourcesAcrossFoldersAreJudgedAsByPath()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString a = dir.filePath(QStringLiteral("a"));
    const QString b = dir.filePath(QStringLiteral("b b"));
    QVERIFY(QDir().mkpath(a) && QDir().mkpath(b) && QDir().mkpath(a + "/sub"));
    for (const QString &file : {a + "/one.txt", b + "/two.txt", a + "/three.txt"}) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("x") == 1);
    }
    QVERIFY(::mkfifo(QFile::encodeName(a + "/fifo").constData(), 0644) == 0);
    QVERIFY(QFile::link(b + "/nowhere", b + "/dangling"));
    QVERIFY(QFile::link(a + "/one.txt", b + "/to-one"));

    // Folders alternate, so the held folder changes between most lookups
    // and is kept across others; a folder that cannot be opened is looked
    // up by its whole path.
    const QList<QPair<QString, QString>> cases{
        {a + "/one.txt", QString()},
        {b + "/two.txt", QString()},
        {b + "/missing.txt", "File: " + b + "/missing.txt does not exist"},
        {a + "/three.txt", QString()},
        {a + "/fifo", "Left out " + a + "/fifo: it is a named pipe, not a file"},
        {a + "/sub", "Left out " + a + "/sub: it is a folder now, not a file"},
        {b + "/dangling",
         "Left out " + b + "/dangling: its link points to nothing (or round in a loop)"},
        {b + "/to-one", QString()},
        {dir.filePath("gone/x.txt"), "File: " + dir.filePath("gone/x.txt") + " does not exist"},
        {a + "/one.txt", QString()},
    };
    FolderByFolder held;
    for (const auto &[path, expected] : cases) {
        const QByteArray encoded = QFile::encodeName(path);
        FolderByFolder fresh;
        QCOMPARE(sourceProblem(path, encoded, held), expected);
        QCOMPARE(sourceProblem(path, encoded, fresh), expected);
    }
}

QTEST_GUILESS_MAIN(TestSourceCheck)
#include "test_source_check.moc"
