// Adding a folder of 100,000 files (100 folders of 1,000) to the compilation
// through the main window, offscreen, against `find` walking the same tree;
// then clearing it; the memory each item costs; and what keeping the disc
// meter up to date adds to the add.
//
// Prints BENCH lines; see bench/run.

#include "Measure.h"
#include "app/Operations.h"
#include "compilation/Compilation.h"
#include "compilation/DiscEstimate.h"
#include "ui/myTreeWidget.h"
#include "ui/MessageBox.h"
#include "ui/qorvPellandra.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <vector>

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;
constexpr int kRuns = 7;

void makeTree(const QString &root)
{
    for (int folder = 0; folder < kFolders; ++folder) {
        const QString dir = QStringLiteral("%1/folder_%2").arg(root).arg(folder, 3, 10, QLatin1Char('0'));
        QDir().mkpath(dir);
        for (int file = 0; file < kFilesPerFolder; ++file) {
            QFile f(QStringLiteral("%1/file_%2.dat").arg(dir).arg(file));
            f.open(QIODevice::WriteOnly);
            f.write(QByteArray(file % 97, 'x'));
        }
    }
}

double timeFind(const QString &root)
{
    QElapsedTimer timer;
    timer.start();
    QProcess::execute(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"),
                       QStringLiteral("find '%1' -printf '%s\\n' > /dev/null").arg(root)});
    return seconds(timer);
}

void waitIdle()
{
    while (currentOperation != OperationIdle)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QCoreApplication::processEvents();
}

double timeAdd(qorvPellandra &window, const QString &root)
{
    QElapsedTimer timer;
    timer.start();
    window.compilationView()->droppedPaths = {root};
    window.hasItemsToCopy(window.compilationView()->rootItem());
    waitIdle();
    return seconds(timer);
}

double timeClear(qorvPellandra &window)
{
    myTreeWidget *view = window.compilationView();
    view->setCurrentItem(view->rootItem(), 0, QItemSelectionModel::ClearAndSelect);
    QElapsedTimer timer;
    timer.start();
    MessageBox::setNextAnswer(QMessageBox::Yes);
    window.delItemFromFileTree();
    waitIdle();
    return seconds(timer);
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    statm.open(QIODevice::ReadOnly);
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * 4096;
}

qint64 heapInUse()
{
    return qint64(mallinfo2().uordblks);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window's first recorder scan may raise a box; nobody is there to answer.
    qputenv("PELLANDRA_AUTO_ANSWER", "yes");
    QApplication app(argc, argv);
    QTemporaryDir work;
    const QString tree = work.filePath(QStringLiteral("tree"));
    makeTree(tree);
    const qint64 items = kFolders + qint64(kFolders) * kFilesPerFolder + 1;

    qorvPellandra window;
    window.show();
    while (!window.firstScanCompleted() || currentOperation != OperationIdle)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);

    timeFind(tree); // warm the cache for both
    std::vector<double> finds, adds, clears, addsWithoutMeter, estimates;
    double bytesPerItem = 0, heapPerItem = 0;
    for (int run = 0; run < kRuns; ++run) {
        finds.push_back(timeFind(tree));
        // The add without the meter goes first in every other pair, so that
        // neither side always meets the freshly cleared window.
        if (run % 2 == 1) {
            window.setDiscMeterEnabled(false);
            addsWithoutMeter.push_back(timeAdd(window, tree));
            timeClear(window);
            window.setDiscMeterEnabled(true);
        }
        const qint64 rssBefore = residentBytes();
        const qint64 heapBefore = heapInUse();
        adds.push_back(timeAdd(window, tree));
        {
            QElapsedTimer estimate;
            estimate.start();
            const qint64 bytes = estimateDiscBytes(fileTreeEntries, 1) + estimateDiscBytes(fileTreeEntries, 0);
            estimates.push_back(seconds(estimate) / 2);
            if (bytes <= 0)
                return 1;
        }
        if (run == 0) {
            bytesPerItem = double(residentBytes() - rssBefore) / double(items);
            heapPerItem = double(heapInUse() - heapBefore) / double(items);
        }
        if (fileTreeEntries.size() != items) {
            std::fprintf(stderr, "added %lld records, expected %lld\n",
                         static_cast<long long>(fileTreeEntries.size()), static_cast<long long>(items));
            return 1;
        }
        clears.push_back(timeClear(window));
        // The same add with the disc meter off, paired with the one above.
        if (run % 2 == 0) {
            window.setDiscMeterEnabled(false);
            addsWithoutMeter.push_back(timeAdd(window, tree));
            timeClear(window);
            window.setDiscMeterEnabled(true);
        }
        std::fprintf(stderr, "run %d: add %.3f s with the meter, %.3f s without\n", run, adds.back(),
                     addsWithoutMeter.back());
    }
    const double find = median(finds), add = median(adds), clear = median(clears);
    std::printf("BENCH compilation.find_seconds %.4f\n", find);
    std::printf("BENCH compilation.add_seconds %.4f\n", add);
    std::printf("BENCH compilation.clear_seconds %.4f\n", clear);
    std::printf("BENCH compilation.add_vs_find %.3f\n", add / find);
    std::printf("BENCH compilation.clear_vs_add %.3f\n", clear / add);
    std::printf("BENCH compilation.bytes_per_item %.0f\n", bytesPerItem);
    std::printf("BENCH compilation.heap_bytes_per_item %.0f\n", heapPerItem);
    // The disc meter's cost: the add with it over the add without, minus one.
    std::printf("BENCH compilation.meter_estimate_seconds %.4f\n", median(estimates));
    // The same cost measured directly: one estimate over the add's time.
    std::printf("BENCH compilation.meter_share %.3f\n", median(estimates) / add);
    std::printf("BENCH compilation.meter_overhead %.3f\n", add / median(addsWithoutMeter) - 1.0);
    return 0;
}
