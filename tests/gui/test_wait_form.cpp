// The progress window and its busy indicator, headless.

#include "ui/wait_form.h"
#include "ui/wait_widget.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

// Checks the modal progress window (wait_form) and its spinning dot indicator (wait_widget).
// Before each test, a form is prepared as cancellable, shown and waited on until exposed. While
// allowClose is false, close() and Escape are ignored; a permitted close resets the bar, the
// labels and the indicator, and clears allowClose again. Titles drive both the window title and
// the bar's text as "title - N%". A timed erase animation runs the bar to 100 and stops, while new
// titles stop it early. The indicator steps through dots 0 to 11 and wraps. It scales by the
// smaller side / 80, so 50×50 gives 0.625.
class TestWaitForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void geometryAndModality();
    void closeIsIgnoredWhileBusy();
    void closingWhenAllowedResetsTheForm();
    void progressTitle();
    void eraseAnimationRunsToHundredAndStops();
    void newTitlesStopTheEraseAnimation();
    void cancelAsksToStopOnce();
    void notCancellableHasNoCancelButton();

    void indicatorSteps();
    void indicatorScale_data();
    void indicatorScale();
    void indicatorRedDotSitsWhereTheRingIsCentred_data();
    void indicatorRedDotSitsWhereTheRingIsCentred();

private:
    wait_form *form = nullptr;
};

void TestWaitForm::init()
{
    form = new wait_form;
    form->prepare(true);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
}

void TestWaitForm::cleanup()
{
    form->allowClose = true;
    delete form;
}

void TestWaitForm::geometryAndModality()
{
    // 349 pixels wide and fixed; as tall as the font needs, at least 60.
    QCOMPARE(form->width(), 349);
    QVERIFY(form->height() >= 60);
    QCOMPARE(form->minimumSize(), form->size());
    QCOMPARE(form->maximumSize(), form->size());
    QCOMPARE(form->windowModality(), Qt::ApplicationModal);
    QCOMPARE(form->busyIndicator()->geometry(), QRect(5, 5, 50, 50));
    QVERIFY(form->busyIndicator()->isRunning());
    // The bar shows its percentage (and the step's words, see progressTitle).
    QVERIFY(form->progressBar()->isTextVisible());
    QVERIFY(form->progressBar()->height() >= form->progressBar()->sizeHint().height());
    QVERIFY(form->rect().contains(form->cancelButton()->geometry()));
}

void TestWaitForm::closeIsIgnoredWhileBusy()
{
    QVERIFY(!form->close());
    QVERIFY(form->isVisible());
    QTest::keyClick(form, Qt::Key_Escape);
    QVERIFY(form->isVisible());
}

void TestWaitForm::closingWhenAllowedResetsTheForm()
{
    form->setTitles(QStringLiteral("Writing"), QStringLiteral("Writing data"));
    form->setProgressBarProc(30);
    form->allowClose = true;
    QVERIFY(form->close());
    QVERIFY(!form->isVisible());
    QVERIFY(!form->allowClose);
    QCOMPARE(form->progressBar()->value(), 0);
    QCOMPARE(form->textLabel()->text(), QString());
    QCOMPARE(form->statusLabel()->text(), QString());
    QVERIFY(!form->busyIndicator()->isRunning());
    QCOMPARE(form->windowTitle(), QStringLiteral("Writing - 30%"));
}

void TestWaitForm::progressTitle()
{
    form->setTitles(QStringLiteral("Writing"), QStringLiteral("Writing data"));
    QVERIFY(form->textLabel()->isVisible());
    form->setProgressBarVisible();
    QVERIFY(!form->textLabel()->isVisible());
    QVERIFY(form->progressBar()->isVisible());
    form->setProgressBarProc(45);
    QCOMPARE(form->windowTitle(), QStringLiteral("Writing - 45%"));
    QCOMPARE(form->progressBar()->value(), 45);
    QCOMPARE(form->progressBar()->text(), QStringLiteral("Writing data \u2013 45%"));

    // An empty title keeps the previous one.
    form->setTitles(QString(), QStringLiteral("Verifying"));
    form->setProgressBarProc(7);
    QCOMPARE(form->windowTitle(), QStringLiteral("Writing - 7%"));
}

void TestWaitForm::eraseAnimationRunsToHundredAndStops()
{
    form->setTitles(QStringLiteral("Erasing"), QStringLiteral("Erasing media"));
    form->startTimerErase(1);
    QVERIFY(form->eraseAnimationRunning());
    QVERIFY(form->progressBar()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!form->eraseAnimationRunning(), 10000);
    QCOMPARE(form->progressBar()->value(), 100);
    QCOMPARE(form->windowTitle(), QStringLiteral("Erasing - 100%"));
    QTest::qWait(20);
    QCOMPARE(form->progressBar()->value(), 100);
}

void TestWaitForm::newTitlesStopTheEraseAnimation()
{
    form->setTitles(QStringLiteral("Erasing"), QString());
    form->startTimerErase(1000);
    QVERIFY(form->eraseAnimationRunning());
    form->setTitles(QStringLiteral("Writing"), QStringLiteral("Writing data"));
    QVERIFY(!form->eraseAnimationRunning());
    QVERIFY(!form->progressBar()->isVisible());
}

void TestWaitForm::cancelAsksToStopOnce()
{
    QSignalSpy stop(form, &wait_form::needStopOperation);
    QVERIFY(form->cancelButton()->isVisible());
    QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
    QCOMPARE(stop.count(), 1);
    QCOMPARE(form->statusLabel()->text(), QStringLiteral("Canceling..."));
    QVERIFY(!form->cancelButton()->isEnabled());
    QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
    QCOMPARE(stop.count(), 1);
    QVERIFY(form->isVisible());
}

void TestWaitForm::notCancellableHasNoCancelButton()
{
    form->prepare(false);
    QVERIFY(!form->cancelButton()->isVisible());
    form->prepare(true);
    QVERIFY(form->cancelButton()->isVisible());
    QVERIFY(form->cancelButton()->isEnabled());
}

void TestWaitForm::indicatorSteps()
{
    wait_widget indicator;
    indicator.init();
    QVERIFY(indicator.isRunning());
    for (int i = 0; i < 11; ++i)
        indicator.timerUpdate();
    QCOMPARE(indicator.currentDot(), 11);
    indicator.timerUpdate();
    QCOMPARE(indicator.currentDot(), 0);
    QTRY_VERIFY(indicator.currentDot() != 0);
    indicator.stop();
    QVERIFY(!indicator.isRunning());
    QVERIFY(indicator.isHidden());
}

void TestWaitForm::indicatorScale_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("scale");
    QTest::newRow("50 x 50") << 50 << 50 << 0.625;
    QTest::newRow("wider than tall") << 100 << 50 << 0.625;
    QTest::newRow("taller than wide") << 40 << 90 << 0.5;
    QTest::newRow("80 x 80") << 80 << 80 << 1.0;
}

void TestWaitForm::indicatorScale()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QTEST(wait_widget::scaleFor(width, height), "scale");
}

void TestWaitForm::indicatorRedDotSitsWhereTheRingIsCentred_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("redDot");
    QTest::addColumn<QPoint>("whiteDot");
    // The first dot's centre is (21, 21) in the virtual square (the 12-unit
    // ellipse at 15,15), scaled by the smaller side / 80 from the centre.
    QTest::newRow("50 x 50") << QSize(50, 50) << QPoint(25 + 13, 25 + 13) << QPoint(25 - 12, 25 + 12);
    QTest::newRow("100 x 50") << QSize(100, 50) << QPoint(50 + 13, 25 + 13) << QPoint(50 - 12, 25 + 12);
}

void TestWaitForm::indicatorRedDotSitsWhereTheRingIsCentred()
{
    QFETCH(QSize, size);
    QFETCH(QPoint, redDot);
    QFETCH(QPoint, whiteDot);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        wait_widget::paintRing(painter, size.width(), size.height(), 0);
    }
    const QColor red = image.pixelColor(redDot);
    QVERIFY2(red.red() > 200 && red.green() < 60 && red.blue() < 60, qPrintable(red.name()));
    // The dot a quarter turn on (index 3) is a small white one.
    const QColor white = image.pixelColor(whiteDot);
    QVERIFY2(white.alpha() > 200 && white.red() > 200 && white.green() > 200, qPrintable(white.name()));
    QCOMPARE(image.pixelColor(size.width() / 2, size.height() / 2).alpha(), 0);
}

QTEST_MAIN(TestWaitForm)
#include "test_wait_form.moc"
