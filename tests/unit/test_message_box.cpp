/*
 * Checks MessageBox's unattended paths. automaticAnswer maps a yes or no onto the buttons offered,
 * and unattendedLine flattens a title and text into one line. question can be answered from a
 * queued answer or from an environment variable without showing a dialog, while lastShown still
 * records what was asked.
 */
#include "ui/MessageBox.h"

#include <QTest>

class TestMessageBox : public QObject {
    Q_OBJECT
private slots:
    void automaticAnswer_data();
    void automaticAnswer();
    void unattendedLineIsOneLine();
    void queuedAnswerIsUsedOnceWithoutShowing();
};

void TestMessageBox::automaticAnswer_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("answer");

    // Yes maps to Yes or Ok, and no maps to No or Cancel. With Ok alone, the answer is Ok either
    // way.
    const int yesNo = QMessageBox::Yes | QMessageBox::No;
    const int okCancel = QMessageBox::Ok | QMessageBox::Cancel;
    QTest::newRow("yes to a question") << true << yesNo << int(QMessageBox::Yes);
    QTest::newRow("no to a question") << false << yesNo << int(QMessageBox::No);
    QTest::newRow("yes to OK/Cancel") << true << okCancel << int(QMessageBox::Ok);
    QTest::newRow("no to OK/Cancel") << false << okCancel << int(QMessageBox::Cancel);
    QTest::newRow("a notice is acknowledged either way") << false << int(QMessageBox::Ok)
                                                         << int(QMessageBox::Ok);
}

void TestMessageBox::automaticAnswer()
{
    QFETCH(bool, yes);
    QFETCH(int, buttons);
    QTEST(int(MessageBox::automaticAnswer(yes, MessageBox::Buttons(buttons))), "answer");
}

void TestMessageBox::unattendedLineIsOneLine()
{
    // Both LF and CRLF become a literal backslash-n, and the title is joined to the text with a
    // colon.
    QCOMPARE(MessageBox::unattendedLine(QStringLiteral("Error"),
                                        QStringLiteral("Cannot save to:\n/tmp/a\r\nagain")),
             QStringLiteral("Error: Cannot save to:\\n/tmp/a\\nagain"));
}

void TestMessageBox::queuedAnswerIsUsedOnceWithoutShowing()
{
    // Cleared first, so the queued answer decides rather than the environment.
    qunsetenv("PELLANDRA_AUTO_ANSWER");
    MessageBox::setNextAnswer(QMessageBox::No);
    QCOMPARE(MessageBox::question(nullptr, QStringLiteral("Question"), QStringLiteral("Clear?")),
             QMessageBox::No);
    QCOMPARE(MessageBox::lastShown().title, QStringLiteral("Question"));
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("Clear?"));

    // The next question is answered Yes from the variable, and lastShown follows it.
    qputenv("PELLANDRA_AUTO_ANSWER", "yes");
    QCOMPARE(MessageBox::question(nullptr, QStringLiteral("Again"), QStringLiteral("Sure?")),
             QMessageBox::Yes);
    QCOMPARE(MessageBox::lastShown().title, QStringLiteral("Again"));
}

// QTEST_MAIN sets up a full application object, unlike the appless and GUI-less mains of the other
// unit tests here.
QTEST_MAIN(TestMessageBox)
#include "test_message_box.moc"
