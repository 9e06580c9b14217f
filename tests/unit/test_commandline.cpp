#include "app/CommandLine.h"

#include <QTest>

// Flags of a parse, as one comparable value.
enum Flag {
    Burn = 1,
    Quit = 2,
    ExitIfOk = 4,
    Shutdown = 8,
    AddingMark = 16,
    CollectionMark = 32,
};

static int flagsOf(const ParsedCommandLine &parsed)
{
    const CommandLineRequests &r = parsed.requests;
    return (r.burnRequested ? Burn : 0) | (r.quitRequested ? Quit : 0)
        | (r.exitIfOkRequested ? ExitIfOk : 0) | (parsed.shutdownRequested ? Shutdown : 0)
        | (parsed.addingMark ? AddingMark : 0) | (parsed.collectionMark ? CollectionMark : 0);
}

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void programNameIsNeverAnArgument();
    void addWithFileIsRefused_data();
    void addWithFileIsRefused();
};

void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("addItems");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("unknown");
    QTest::addColumn<int>("fileSystem");
    QTest::addColumn<int>("recorder");
    QTest::addColumn<int>("flags");

    const QStringList none;
    QTest::newRow("no arguments") << none << none << none << none << -1 << 1 << 0;
    QTest::newRow("lower-case switch keeps the value's case")
        << QStringList{"/add=C:\\Data"} << QStringList{"C:\\Data"} << none << none << -1 << 1
        << int(AddingMark);
    QTest::newRow("quotes removed from a path with spaces")
        << QStringList{"/ADD=\"/home/me/My Data\""} << QStringList{"/home/me/My Data"} << none
        << none << -1 << 1 << int(AddingMark);
    QTest::newRow("folder gets a star")
        << QStringList{"/ADDFOLDER=C:\\Data"} << QStringList{"C:\\Data*"} << none << none << -1
        << 1 << int(AddingMark);
    QTest::newRow("several additions keep their order")
        << QStringList{"/ADD=b", "/ADDFOLDER=a"} << QStringList{"b", "a*"} << none << none << -1
        << 1 << int(AddingMark);
    QTest::newRow("file system UDF") << QStringList{"/FS=1"} << none << none << none << 1 << 1 << 0;
    QTest::newRow("file system ISO") << QStringList{"/fs=0"} << none << none << none << 0 << 1 << 0;
    QTest::newRow("file system out of range is kept but has no meaning")
        << QStringList{"/FS=2"} << none << none << none << 2 << 1 << 0;
    QTest::newRow("file system not a number changes nothing")
        << QStringList{"/FS=x"} << none << none << none << -1 << 1 << 0;
    QTest::newRow("second recorder, no burn")
        << QStringList{"/VADIDU=2"} << none << none << none << -1 << 2 << 0;
    QTest::newRow("recorder zero") << QStringList{"/VADIDU=0"} << none << none << none << -1 << 1 << 0;
    QTest::newRow("recorder negative")
        << QStringList{"/VADIDU=-3"} << none << none << none << -1 << 1 << 0;
    QTest::newRow("recorder not a number")
        << QStringList{"/vadidu=x"} << none << none << none << -1 << 1 << 0;
    QTest::newRow("flags")
        << QStringList{"/BURN", "/quit", "/Exit-If-Ok", "/SHUTDOWN"} << none << none << none << -1
        << 1 << int(Burn | Quit | ExitIfOk | Shutdown);
    QTest::newRow("option actions in order")
        << QStringList{"/verify", "/ERASE", "/eject"} << none
        << QStringList{"/VERIFY", "/ERASE", "/EJECT"} << none << -1 << 1 << 0;
    QTest::newRow("collection file")
        << QStringList{"/FILE=\"/tmp/my disc.cdb\""} << none
        << QStringList{"/FILE=/tmp/my disc.cdb"} << none << -1 << 1 << int(CollectionMark);
    QTest::newRow("title keeps case, loses quotes")
        << QStringList{"/title=\"Holiday 2026\""} << none << QStringList{"/TITLE=Holiday 2026"}
        << none << -1 << 1 << 0;
    QTest::newRow("unknown arguments cut at the equals sign")
        << QStringList{"/FOO=1", "/finalize"} << none << none << QStringList{"/FOO", "/FINALIZE"}
        << -1 << 1 << 0;
    QTest::newRow("switches are found anywhere in the argument")
        << QStringList{"x/BURNy"} << none << none << QStringList{"X/BURNY"} << -1 << 1 << int(Burn);
    QTest::newRow("everything of an unattended burn")
        << QStringList{"/ADDFOLDER=/srv/photos", "/VADIDU=3", "/BURN", "/QUIT", "/ERASE",
                       "/TITLE=Photos"}
        << QStringList{"/srv/photos*"} << QStringList{"/ERASE", "/TITLE=Photos"} << none << -1 << 3
        << int(Burn | Quit | AddingMark);
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    arguments.prepend(QStringLiteral("pellandra"));
    const ParsedCommandLine parsed = parseCommandLine(arguments);

    QTEST(parsed.requests.addItems, "addItems");
    QTEST(parsed.requests.actions, "actions");
    QTEST(parsed.requests.unknownArguments, "unknown");
    QTEST(parsed.requests.fileSystemOverride, "fileSystem");
    QTEST(parsed.requests.recorderNumber, "recorder");
    QTEST(flagsOf(parsed), "flags");
}

void TestCommandLine::programNameIsNeverAnArgument()
{
    const ParsedCommandLine parsed = parseCommandLine({QStringLiteral("/BURN")});
    QVERIFY(!parsed.requests.burnRequested);
    QVERIFY(parsed.requests.unknownArguments.isEmpty());
}

void TestCommandLine::addWithFileIsRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("refused");
    QTest::newRow("add and file") << QStringList{"/ADD=/a", "/FILE=/b.cdb"} << true;
    QTest::newRow("add folder and file") << QStringList{"/file=/b.cdb", "/addfolder=/a"} << true;
    QTest::newRow("add alone") << QStringList{"/ADD=/a"} << false;
    QTest::newRow("file alone") << QStringList{"/FILE=/b.cdb"} << false;
}

void TestCommandLine::addWithFileIsRefused()
{
    QFETCH(QStringList, arguments);
    arguments.prepend(QStringLiteral("pellandra"));
    QTEST(parseCommandLine(arguments).refusesAddWithFile(), "refused");
}

QTEST_APPLESS_MAIN(TestCommandLine)
#include "test_commandline.moc"
