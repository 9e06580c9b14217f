// What the assembly makes of each source just before it goes into the
// image, looked at folder by folder with the folder held open.

#include "burn/AssemblyItems.h"
#include "burn/SourceChecks.h"
#include "compilation/CompilationItem.h"

#include <QTemporaryDir>
#include <QThread>
#include <QTest>

#include <sys/stat.h>

using namespace assembly;

class TestSourceCheck : public QObject {
    Q_OBJECT
private slots:
    void sourcesAcrossFoldersAreJudgedAsByPath();
    void checksMadeAheadAreTheChecksMadeOnTheSpot();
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

// The assembly takes its checks from a thread that runs ahead of it: every
// check must be the one made on the spot, for the right file, also when the
// assembly asks out of the expected order or stops halfway.
void TestSourceCheck::checksMadeAheadAreTheChecksMadeOnTheSpot()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // More files than the thread runs ahead, in three folders, with a few
    // that cannot go on a disc among them.
    std::vector<std::unique_ptr<CompilationItem>> owned;
    std::vector<QTreeWidgetItem *> files;
    const int count = int(SourceChecks::kAhead) * 3;
    for (int i = 0; i < count; ++i) {
        const QString folder = dir.filePath(QStringLiteral("f%1").arg(i % 3));
        QVERIFY(QDir().mkpath(folder));
        const QString name = QStringLiteral("file %1.txt").arg(i);
        if (i % 97 == 5)
            QVERIFY(::mkfifo(QFile::encodeName(folder + "/" + name).constData(), 0644) == 0);
        else if (i % 89 != 7) { // else missing
            QFile f(folder + "/" + name);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("x") == 1);
        }
        CompilationItem::Data data;
        data.name = name;
        data.sourceDir = folder + "/"; // a trailing slash, as a folder added at "/" has
        owned.push_back(std::make_unique<CompilationItem>(data));
        files.push_back(owned.back().get());
    }
    const auto expected = [&](int i) {
        FolderByFolder fresh;
        return SourceChecks::checkNow(files[size_t(i)], fresh);
    };
    const auto same = [](const SourceChecks::Checked &a, const SourceChecks::Checked &b) {
        return a.source == b.source && a.encoded == b.encoded && a.problem == b.problem
            && a.facts.st_ino == b.facts.st_ino && a.facts.st_size == b.facts.st_size
            && a.facts.st_mode == b.facts.st_mode;
    };
    QVERIFY(expected(5).problem.contains("named pipe"));
    QVERIFY(expected(7).problem.contains("does not exist"));
    QVERIFY(!expected(6).source.contains("//"));
    QVERIFY(S_ISREG(expected(6).facts.st_mode) && expected(6).facts.st_size == 1);

    {
        SourceChecks inOrder(files);
        for (int i = 0; i < count; ++i)
            QVERIFY2(same(inOrder.take(files[size_t(i)]), expected(i)), qPrintable(QString::number(i)));
    }
    // Fewer files than the checks made ahead, down to one: each side waits
    // for a batch the end of the list cuts short. Pauses let the ring fill
    // so that the checkers wait for room as well.
    for (const int few : {1, 2, 3, 5, 9, int(SourceChecks::kAhead) + 1}) {
        const std::vector<QTreeWidgetItem *> some(files.begin(), files.begin() + few);
        SourceChecks checks(some);
        for (int i = 0; i < few; ++i) {
            if (i % 64 == 1)
                QThread::usleep(500);
            QVERIFY2(same(checks.take(some[size_t(i)]), expected(i)),
                     qPrintable(QStringLiteral("%1 of %2").arg(i).arg(few)));
        }
    }
    {
        // One file skipped in the middle: that one and every later one are
        // still judged right. Destroyed with checks left untaken.
        SourceChecks skipping(files);
        for (int i = 0; i < count / 2; ++i) {
            if (i == 300)
                continue;
            QVERIFY2(same(skipping.take(files[size_t(i)]), expected(i)), qPrintable(QString::number(i)));
        }
    }
    {
        SourceChecks untouched(files); // never asked: stops without waiting for every check
    }
    SourceChecks none({});
    QVERIFY(same(none.take(files[6]), expected(6)));
}

QTEST_GUILESS_MAIN(TestSourceCheck)
#include "test_source_check.moc"
