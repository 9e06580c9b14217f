// The windows as a user sees them on a real X server (Xvfb, the Fusion
// style, the system's fonts), at the default size, at 1100 x 700 and (run
// a second time by CTest) with QT_SCALE_FACTOR=2: every visible text fits
// its widget and every field its frame; in a dark palette every text and
// the drop hint stay readable; the window is usable from the keyboard.
// Screenshots go to the build folder's screenshots/ for a person to look at.

#include "app/Settings.h"
#include "compilation/Compilation.h"
#include "compilation/DiscEstimate.h"
#include "compilation/SizeText.h"
#include "support/Fixtures.h"
#include "ui/make_newFolder.h"
#include "ui/myTreeWidget.h"
#include "ui/qorvPellandra.h"
#include "ui/wait_form.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

QString screenshotPath(const QString &name)
{
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
    folder.mkpath(QStringLiteral("."));
    return folder.filePath(QStringLiteral("%1-scale%2.png").arg(name, scale));
}

QString nameOf(const QWidget *widget)
{
    return QStringLiteral("%1 \"%2\"").arg(widget->objectName(), widget->metaObject()->className());
}

// What does not fit in `top`: a visible text widget smaller than its text
// needs, or a widget reaching past its group's frame.
QStringList misfits(QWidget *top)
{
    QStringList found;
    for (QWidget *w : top->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(top) || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const bool text = qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w)
            || qobject_cast<QComboBox *>(w) || qobject_cast<QLineEdit *>(w)
            || qobject_cast<QProgressBar *>(w);
        if (qobject_cast<QToolButton *>(w))
            continue; // icons at the toolbar's size
        if (text && w->sizeHint().height() > w->height())
            found << QStringLiteral("%1 is %2 px high, needs %3")
                         .arg(nameOf(w))
                         .arg(w->height())
                         .arg(w->sizeHint().height());
        const bool wholeText = qobject_cast<QCheckBox *>(w) || qobject_cast<QPushButton *>(w)
            || (qobject_cast<QLabel *>(w) && !qobject_cast<QLabel *>(w)->wordWrap()
                && !qobject_cast<QLabel *>(w)->text().isEmpty());
        if (wholeText && w->minimumSizeHint().width() > w->width())
            found << QStringLiteral("%1 is %2 px wide, its text needs %3")
                         .arg(nameOf(w))
                         .arg(w->width())
                         .arg(w->minimumSizeHint().width());
        if (auto *group = qobject_cast<QGroupBox *>(w->parentWidget());
            group && !group->contentsRect().contains(w->geometry()))
            found << QStringLiteral("%1 runs past the frame of %2").arg(nameOf(w), group->objectName());
    }
    return found;
}

double luminance(const QColor &color)
{
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF())
        + 0.0722 * channel(color.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(0x23, 0x23, 0x23));
    dark.setColor(QPalette::AlternateBase, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    dark.setColor(QPalette::ToolTipBase, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ToolTipText, Qt::white);
    return dark;
}

} // namespace

class TestWindowFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void mainWindowFits_data();
    void mainWindowFits();
    void waitFormShowsItsStepAndFits();
    void folderDialogFits();
    void darkPaletteKeepsTextReadable();
    void keyboardReachesEveryControl();
    void discMeterFollowsTheCompilation();

private:
    QTemporaryDir m_dir;
    qorvPellandra *m_window = nullptr;
};

void TestWindowFit::initTestCase()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QVERIFY(fixtures::startEngineWithRecorders(
        m_dir.path(), R"({"drives":[{"product":"A recorder with a long product name",
                          "discType":18,"capacityBytes":25025314816,"image":"disc.img"}]})"));
    fixtures::resetCompilation();
    m_window = fixtures::openWindow();
    QVERIFY(m_window);
}

void TestWindowFit::cleanup()
{
    QApplication::setPalette(QApplication::style()->standardPalette());
}

void TestWindowFit::mainWindowFits_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("default") << QSize();
    QTest::newRow("1100x700") << QSize(1100, 700);
    QTest::newRow("default-again") << QSize();
}

void TestWindowFit::mainWindowFits()
{
    QFETCH(QSize, size);
    m_window->resize(size.isValid() ? size : QSize(673, 507));
    QTest::qWait(100);
    const QStringList found = misfits(m_window);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));

    // The date column shows a whole date; the name column takes the rest.
    myTreeWidget *view = m_window->compilationView();
    const QString date = view->rootItem()->text(7);
    QVERIFY2(view->columnWidth(7) >= view->fontMetrics().horizontalAdvance(date) + 8,
             qPrintable(date));
    QVERIFY(view->header()->fontMetrics().horizontalAdvance(QStringLiteral("Date Modified"))
            < view->columnWidth(7));
    QTRY_VERIFY(view->header()->sectionViewportPosition(7) + view->columnWidth(7)
                <= view->viewport()->width());
    // The Options column keeps its width whatever the font.
    QCOMPARE(m_window->form().groupBox->width(), 209);
    QVERIFY(m_window->grab().save(screenshotPath(QStringLiteral("main-%1").arg(QTest::currentDataTag()))));
}

void TestWindowFit::waitFormShowsItsStepAndFits()
{
    wait_form form(m_window);
    form.prepare(true);
    form.setTitles(QStringLiteral("Writing"), QStringLiteral("Writing data"));
    form.setProgressBarVisible();
    form.setProgressBarProc(42);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The step and the percentage inside the form, not only in its title.
    QVERIFY(form.progressBar()->isTextVisible());
    QCOMPARE(form.progressBar()->text(), QStringLiteral("Writing data \u2013 42%"));
    const QStringList found = misfits(&form);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    QVERIFY(form.grab().save(screenshotPath(QStringLiteral("wait-form"))));
    // Cancel is reached from the keyboard.
    QVERIFY(form.cancelButton()->focusPolicy() & Qt::TabFocus);
    form.allowClose = true;
}

void TestWindowFit::folderDialogFits()
{
    make_newFolder dialog(m_window, make_newFolder::Create, m_window->compilationView()->rootItem());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QStringList found = misfits(&dialog);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    QVERIFY(dialog.grab().save(screenshotPath(QStringLiteral("folder-dialog"))));
    // Typed and confirmed from the keyboard alone. The X server makes the
    // dialog active a moment after it is shown; focus follows then.
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTRY_VERIFY(dialog.nameEdit()->hasFocus());
}

void TestWindowFit::darkPaletteKeepsTextReadable()
{
    QApplication::setPalette(darkPalette());
    m_window->resize(673, 507);
    QTest::qWait(100);
    for (QWidget *w : m_window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(m_window) || !(qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w)))
            continue;
        const QColor text = w->palette().color(w->foregroundRole());
        const QColor back = w->parentWidget()->palette().color(w->parentWidget()->backgroundRole());
        QVERIFY2(contrast(text, back) >= 4.5, qPrintable(nameOf(w)));
    }
    // The drop hint: its words stand out from the view's dark background.
    myTreeWidget *view = m_window->compilationView();
    QVERIFY(view->showsDropHint());
    const QImage shot = view->viewport()->grab().toImage();
    const QColor base = view->palette().color(QPalette::Base);
    int bright = 0;
    for (int y = shot.height() / 3; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (contrast(shot.pixelColor(x, y), base) >= 4.5)
                ++bright;
    QVERIFY2(bright > 200, qPrintable(QString::number(bright)));
    QVERIFY(m_window->grab().save(screenshotPath(QStringLiteral("main-dark"))));
}

void TestWindowFit::keyboardReachesEveryControl()
{
    const Ui::qorvPellandraClass &ui = m_window->form();
    m_window->activateWindow();
    ui.comboBox->setFocus();
    QTRY_VERIFY(ui.comboBox->hasFocus());
    QStringList order{ui.comboBox->objectName()};
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const QString name = QApplication::focusWidget()->objectName();
        if (name == order.first())
            break;
        order << name;
    }
    // Top to bottom on the left, then down the options; what the disc
    // does not allow (Erase and Test mode on a BD-R) is skipped.
    QStringList expected;
    for (const char *name : {"comboBox", "comboBox_4", "myTreeWidgetClass", "treeWidget", "lineEdit",
                             "comboBox_5", "comboBox_2", "checkBox", "checkBox_2", "checkBoxChecksums",
                             "checkBox_4", "checkBox_5", "checkBox_3", "checkBox_7", "pushButton"})
        if (const QWidget *w = m_window->findChild<QWidget *>(QLatin1String(name)); w && w->isEnabled())
            expected << QLatin1String(name);
    QCOMPARE(expected.size(), 13);
    QCOMPARE(order.join(QLatin1Char(' ')), expected.join(QLatin1Char(' ')));
    // Every toolbar button has a name for screen readers.
    for (QToolButton *button : ui.mainToolBar->findChildren<QToolButton *>()) {
        if (!button->defaultAction() || button->defaultAction()->isSeparator())
            continue;
        QVERIFY2(!button->accessibleName().isEmpty(), qPrintable(button->defaultAction()->text()));
    }
}

// The meter tells what the disc will take, file system included, against
// the medium's room, follows adds and the file system at once, and warns
// when the compilation will not fit.
void TestWindowFit::discMeterFollowsTheCompilation()
{
    const Ui::qorvPellandraClass &ui = m_window->form();
    QProgressBar *meter = m_window->discMeter();
    QVERIFY(meter->isVisible());
    QCOMPARE(meter->text(), QStringLiteral("0 bytes of 23.307 GB"));

    const QString folder = m_dir.filePath(QStringLiteral("meter"));
    QDir().mkpath(folder + "/inner");
    for (int i = 0; i < 50; ++i) {
        QFile file(QStringLiteral("%1/inner/file %2.txt").arg(folder).arg(i));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(3000, 'm')) == 3000);
    }
    m_window->compilationView()->droppedPaths = {folder};
    m_window->hasItemsToCopy(m_window->compilationView()->rootItem());
    QVERIFY(fixtures::waitIdle(m_window));
    for (const int fs : {0, 1}) {
        ui.comboBox_5->setCurrentIndex(fs);
        const qint64 needed = estimateDiscBytes(fileTreeEntries, fs);
        // 50 files of two sectors each, and the file system's own.
        QVERIFY(needed > 100 * 2048);
        QCOMPARE(meter->text(), QStringLiteral("%1 of 23.307 GB").arg(formatSizeText(needed)));
        QVERIFY(meter->property("fits").toBool());
    }

    // A file larger than the disc: the meter says so before Burn Data does.
    QFile huge(folder + "/huge.bin");
    QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(Q_INT64_C(30) << 30));
    huge.close();
    m_window->compilationView()->droppedPaths = {huge.fileName()};
    m_window->hasItemsToCopy(m_window->compilationView()->rootItem());
    QVERIFY(fixtures::waitIdle(m_window));
    QVERIFY(!meter->property("fits").toBool());
    QCOMPARE(meter->value(), meter->maximum());
    QVERIFY(meter->palette().color(QPalette::Highlight) != m_window->palette().color(QPalette::Highlight));
    m_window->resize(673, 507);
    QTest::qWait(100);
    QCOMPARE(m_window->width(), 673);
    const QStringList found = misfits(m_window);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    QVERIFY(m_window->grab().save(screenshotPath(QStringLiteral("main-full-disc"))));
}

QTEST_MAIN(TestWindowFit)
#include "test_window_fit.moc"
