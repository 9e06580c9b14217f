#pragma once

// Small helpers shared by the GUI tests that work on real temporary trees.

#include "app/Operations.h"
#include "compilation/Compilation.h"
#include "compilation/ItemColumns.h"
#include "engine/DiscEngine.h"
#include "ui/qorvPellandra.h"
#include "ui/wait_form.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTreeWidgetItem>

namespace fixtures {

inline bool writeFile(const QString &path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(size, 'x')) == size;
}

inline QStringList childNames(const QTreeWidgetItem *item)
{
    QStringList names;
    for (int i = 0; i < item->childCount(); ++i)
        names << item->child(i)->text(ColumnName);
    return names;
}

// The compilation below `item` as indented lines ("name" or "name/" for folders).
inline QStringList outline(const QTreeWidgetItem *item, const QString &indent = QString())
{
    QStringList lines;
    for (int i = 0; i < item->childCount(); ++i) {
        const QTreeWidgetItem *child = item->child(i);
        const bool folder = child->text(ColumnType) == QLatin1String("1");
        lines << indent + child->text(ColumnName) + (folder ? QStringLiteral("/") : QString());
        lines << outline(child, indent + QStringLiteral("  "));
    }
    return lines;
}

// Waits until the long operation in progress has finished.
inline bool waitIdle(qorvPellandra *window)
{
    return QTest::qWaitFor([] { return currentOperation == OperationIdle; }, 30000)
        && !window->waitForm()->isVisible();
}

// Describes virtual recorders in `folder`/drives.json, keeps settings in
// `folder`/config, and starts the engine with them (once per process).
inline bool startEngineWithRecorders(const QString &folder, const QByteArray &recorders)
{
    qputenv("XDG_CONFIG_HOME", QDir(folder).filePath(QStringLiteral("config")).toLocal8Bit());
    QFile file(QDir(folder).filePath(QStringLiteral("drives.json")));
    if (!file.open(QIODevice::WriteOnly) || file.write(recorders) != recorders.size())
        return false;
    file.close();
    qputenv("PELLANDRA_VIRTUAL_DRIVES", file.fileName().toLocal8Bit());
    DiscEngine_UpStartEx();
    return true;
}

// A clean compilation and no operation running, as at start-up.
inline void resetCompilation()
{
    qunsetenv("PELLANDRA_AUTO_ANSWER");
    fileTreeEntries.clear();
    nextItemId = 1;
    currentOperation = OperationIdle;
}

// A shown main window whose first recorder scan (with its transport
// fallback) has completed; boxes it raises meanwhile are answered at once.
inline qorvPellandra *openWindow()
{
    const QByteArray previous = qgetenv("PELLANDRA_AUTO_ANSWER");
    qputenv("PELLANDRA_AUTO_ANSWER", "yes");
    auto *window = new qorvPellandra;
    window->show();
    const bool exposed = QTest::qWaitForWindowExposed(window);
    const bool scanned = QTest::qWaitFor(
        [window] { return window->firstScanCompleted() && currentOperation == OperationIdle; },
        30000);
    if (previous.isNull())
        qunsetenv("PELLANDRA_AUTO_ANSWER");
    else
        qputenv("PELLANDRA_AUTO_ANSWER", previous);
    return exposed && scanned ? window : nullptr;
}

} // namespace fixtures
