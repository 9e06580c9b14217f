/*
 * Checks parseCommandLine, which turns the program's arguments into additions, option actions,
 * unknown arguments, a file-system override, a recorder number and several flags. Table rows give
 * each case with its expected fields, and flagsOf folds six booleans into one int so a row
 * compares them as one value. Further tests check that the first argument is skipped as the
 * program name, how an invalid recorder number falls back, that help lists exactly the parser's
 * switches, and that an addition together with a collection file is refused.
 */
#include "app/CommandLine.h"
#include "app/HelpText.h"

#include <QTest>

// Flags of a parse, as one comparable value.
enum Flag {
    // Each value is its own bit, so any set of flags ORs to one distinct int that a row can spell
    // as an OR of these names.
    Burn = 1,
    Quit = 2,
    ExitIfOk = 4,
    Shutdown = 8,
    AddingMark = 16,
    CollectionMark = 32,
};

static int flagsOf(const ParsedCommandLine &parsed)
{
    // Three flags sit in requests and three on the parse itself.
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
    void helpNamesEverySwitch();
    void recorderNumberValidity_data();
    void recorderNumberValidity();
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
    // With no arguments the file system stays -1, meaning no override, and the recorder is 1, the
    // default every later row falls back to.
    QTest::newRow("no arguments") << none << none << none << none << -1 << 1 << 0;
    QTest::newRow("lower-case switch keeps the value's case")
        << QStringList{"/add=C:\\Data"} << QStringList{"C:\\Data"} << none << none << -1 << 1
        << int(AddingMark);
    QTest::newRow("quotes removed from a path with spaces")
        << QStringList{"/ADD=\"/home/me/My Data\""} << QStringList{"/home/me/My Data"} << none
        << none << -1 << 1 << int(AddingMark);
    // A folder addition is marked by a trailing star on its path, so both kinds share the addItems
    // list.
    QTest::newRow("folder gets a star")
        << QStringList{"/ADDFOLDER=C:\\Data"} << QStringList{"C:\\Data*"} << none << none << -1
        << 1 << int(AddingMark);
    QTest::newRow("several additions keep their order")
        << QStringList{"/ADD=b", "/ADDFOLDER=a"} << QStringList{"b", "a*"} << none << none << -1
        << 1 << int(AddingMark);
    QTest::newRow("file system UDF") << QStringList{"/FS=1"} << none << none << none << 1 << 1 << 0;
    QTest::newRow("file system ISO") << QStringList{"/fs=0"} << none << none << none << 0 << 1 << 0;
    // /FS=2 is stored as 2 although only 0 and 1 name file systems here, while /FS=x leaves -1.
    QTest::newRow("file system out of range is kept but has no meaning")
        << QStringList{"/FS=2"} << none << none << none << 2 << 1 << 0;
    QTest::newRow("file system not a number changes nothing")
        << QStringList{"/FS=x"} << none << none << none << -1 << 1 << 0;
    QTest::newRow("second recorder, no burn")
        << QStringList{"/VADIDU=2"} << none << none << none << -1 << 2 << 0;
    // A recorder number below 1 is dropped, leaving 1.
    QTest::newRow("recorder zero") << QStringList{"/VADIDU=0"} << none << none << none << -1 << 1 << 0;
    QTest::newRow("recorder negative")
        << QStringList{"/VADIDU=-3"} << none << none << none << -1 << 1 << 0;
    QTest::newRow("recorder not a number")
        << QStringList{"/vadidu=x"} << none << none << none << -1 << 1 << 0;
    QTest::newRow("flags")
        << QStringList{"/BURN", "/quit", "/Exit-If-Ok", "/SHUTDOWN"} << none << none << none << -1
        << 1 << int(Burn | Quit | ExitIfOk | Shutdown);
    // Actions are upper-cased and kept in the order given.
    QTest::newRow("option actions in order")
        << QStringList{"/verify", "/ERASE", "/eject", "/Checksums"} << none
        << QStringList{"/VERIFY", "/ERASE", "/EJECT", "/CHECKSUMS"} << none << -1 << 1 << 0;
    // FILE sets the collection mark and also becomes an action, with its key upper-cased and the
    // quotes around its value removed.
    QTest::newRow("collection file")
        << QStringList{"/FILE=\"/tmp/my disc.cdb\""} << none
        << QStringList{"/FILE=/tmp/my disc.cdb"} << none << -1 << 1 << int(CollectionMark);
    QTest::newRow("title keeps case, loses quotes")
        << QStringList{"/title=\"Holiday 2026\""} << none << QStringList{"/TITLE=Holiday 2026"}
        << none << -1 << 1 << 0;
    QTest::newRow("unknown arguments cut at the equals sign")
        << QStringList{"/FOO=1", "/finalize"} << none << none << QStringList{"/FOO", "/FINALIZE"}
        << -1 << 1 << 0;
    // x/BURNy does not start with a switch, /BURNy is not /BURN, and ERASE takes no value, so all
    // three are unknown, upper-cased and cut at the equals sign.
    QTest::newRow("a switch counts only from the argument's start")
        << QStringList{"x/BURNy", "/BURNy", "/ERASE=1"} << none << none
        << QStringList{"X/BURNY", "/BURNY", "/ERASE"} << -1 << 1 << 0;
    // Switch names inside a value are never parsed, so only AddingMark is set and the recorder
    // stays 1.
    QTest::newRow("a path full of switch names is only a path")
        << QStringList{"/ADD=/home/anna/Erasers/Shutdown-notes", "/ADD=/srv/burns/Quit/VADIDU=4",
                       "/ADDFOLDER=/media/File=x/Exit-If-OK"}
        << QStringList{"/home/anna/Erasers/Shutdown-notes", "/srv/burns/Quit/VADIDU=4",
                       "/media/File=x/Exit-If-OK*"}
        << none << none << -1 << 1 << int(AddingMark);
    QTest::newRow("a title or collection path never turns an option on")
        << QStringList{"/TITLE=Backup/Verify", "/FILE=/tmp/Eject/Erase.cdb"} << none
        << QStringList{"/TITLE=Backup/Verify", "/FILE=/tmp/Eject/Erase.cdb"} << none << -1 << 1
        << int(CollectionMark);
    // VADIDU=3 moves the recorder to 3 while ERASE and TITLE go to actions; the file-system
    // override stays -1.
    QTest::newRow("everything of an unattended burn")
        << QStringList{"/ADDFOLDER=/srv/photos", "/VADIDU=3", "/BURN", "/QUIT", "/ERASE",
                       "/TITLE=Photos"}
        << QStringList{"/srv/photos*"} << QStringList{"/ERASE", "/TITLE=Photos"} << none << -1 << 3
        << int(Burn | Quit | AddingMark);
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    // parseCommandLine skips the first element as the program name, so one is added here;
    // programNameIsNeverAnArgument checks that skip.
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

void TestCommandLine::recorderNumberValidity_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("number");
    QTest::newRow("two") << "/VADIDU=2" << true << 2;
    QTest::newRow("zero") << "/VADIDU=0" << false << 1;
    QTest::newRow("negative") << "/VADIDU=-1" << false << 1;
    // A value beyond the range of int is refused and the number keeps its default 1.
    QTest::newRow("beyond any int") << "/VADIDU=99999999999" << false << 1;
    QTest::newRow("trailing letters") << "/vadidu=2x" << false << 1;
    QTest::newRow("empty") << "/VADIDU=" << false << 1;
}

void TestCommandLine::recorderNumberValidity()
{
    QFETCH(QString, argument);
    const ParsedCommandLine parsed = parseCommandLine({QStringLiteral("pellandra"), argument});
    QTEST(parsed.requests.recorderNumberValid, "valid");
    QTEST(parsed.requests.recorderNumber, "number");
    // recorderArgument keeps the raw text after the eight characters of /VADIDU=, for example 2x
    // for /vadidu=2x, even when it is invalid.
    QCOMPARE(parsed.requests.recorderArgument, argument.mid(8));
}

void TestCommandLine::helpNamesEverySwitch()
{
    // --help, the man page and the completion are made from the help
    // entries; a switch the parser knows must be among them.
    QStringList helped;
    for (const QString &word : help::switchWords())
        helped << (word.endsWith(QLatin1Char('=')) ? word.chopped(1) : word);
    for (const QString &key : commandLineKeys())
        QVERIFY2(helped.contains(key), qPrintable(key));
    QCOMPARE(helped.size() - 2, commandLineKeys().size()); // and --help, --version
}

void TestCommandLine::addWithFileIsRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("refused");
    // Refusal depends only on both kinds being present, not on their order or case.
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
