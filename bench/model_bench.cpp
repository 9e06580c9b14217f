// Compilation-record lookups on a million records: the indexed list against
// a linear walk from the start (name compared upper-cased, removal found by
// scanning for the item pointer), the way a plain list would do it.
//
// Prints BENCH lines; see bench/run.

#include "Measure.h"
#include "compilation/FileTreeEntryList.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRecords = 1'000'000;
constexpr int kOperations = 1000;
// The linear walk is slow enough that a fiftieth of the operations is timed and
// scaled up; it is linear in the operation count, so nothing is lost.
constexpr int kLinearSample = 20;
constexpr int kRuns = 5;

// Items are only ever compared as pointers; no widget is created.
QTreeWidgetItem *fakeItem(qint64 i)
{
    return reinterpret_cast<QTreeWidgetItem *>(static_cast<quintptr>(i + 1) * 16);
}

FileTreeEntry record(qint64 i)
{
    // A thousand folders of a thousand files each.
    const qint64 parent = i / 1000;
    return FileTreeEntry{i + 1, parent, 2, QStringLiteral("File_%1.dat").arg(i), 4096,
                         fakeItem(i)};
}

struct Workload {
    std::vector<qint64> lookups; // record numbers; odd ones are asked under a missing name
    std::vector<qint64> removals;
};

Workload makeWorkload(int count, quint32 seed)
{
    QRandomGenerator random(seed);
    Workload work;
    for (int i = 0; i < count; ++i) {
        work.lookups.push_back(random.bounded(kRecords));
        work.removals.push_back(random.bounded(kRecords));
    }
    return work;
}

QString lookupName(qint64 i, int n)
{
    return n % 2 ? QStringLiteral("missing_%1.DAT").arg(i) : QStringLiteral("file_%1.DAT").arg(i);
}

double timeIndexed(const Workload &work)
{
    FileTreeEntryList list;
    for (qint64 i = 0; i < kRecords; ++i)
        list.append(record(i));
    QElapsedTimer timer;
    timer.start();
    qint64 found = 0;
    for (size_t n = 0; n < work.lookups.size(); ++n) {
        const qint64 i = work.lookups[n];
        found += list.findEntry(lookupName(i, int(n)), -1, i / 1000).found();
    }
    for (qint64 i : work.removals)
        list.removeByItem(fakeItem(i));
    const double elapsed = seconds(timer);
    if (found < 0)
        std::puts("impossible");
    return elapsed;
}

double timeLinear(const Workload &work)
{
    std::vector<FileTreeEntry> list;
    list.reserve(kRecords);
    for (qint64 i = 0; i < kRecords; ++i)
        list.push_back(record(i));
    QElapsedTimer timer;
    timer.start();
    qint64 found = 0;
    for (size_t n = 0; n < work.lookups.size(); ++n) {
        const qint64 i = work.lookups[n];
        const QString wanted = lookupName(i, int(n)).toUpper();
        for (const FileTreeEntry &entry : list) {
            if (entry.name.toUpper() == wanted && entry.parentId == i / 1000) {
                ++found;
                break;
            }
        }
    }
    for (qint64 i : work.removals) {
        const auto it = std::find_if(list.begin(), list.end(),
                                     [&](const FileTreeEntry &e) { return e.item == fakeItem(i); });
        if (it != list.end())
            list.erase(it);
    }
    const double elapsed = seconds(timer);
    if (found < 0)
        std::puts("impossible");
    return elapsed;
}

} // namespace

int main()
{
    std::vector<double> indexed, linear;
    for (int run = 0; run < kRuns; ++run) {
        indexed.push_back(timeIndexed(makeWorkload(kOperations, 1000u + run)));
        const double sample = timeLinear(makeWorkload(kLinearSample, 2000u + run));
        linear.push_back(sample * kOperations / kLinearSample);
    }
    const double ours = median(indexed);
    const double theirs = median(linear);
    std::printf("BENCH model.indexed_seconds %.6f\n", ours);
    std::printf("BENCH model.linear_seconds %.3f\n", theirs);
    std::printf("BENCH model.lookup_vs_linear %.6f\n", ours / theirs);
    std::printf("BENCH model.microseconds_per_operation %.3f\n", ours / (2.0 * kOperations) * 1e6);
    return 0;
}
