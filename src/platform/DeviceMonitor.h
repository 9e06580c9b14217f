#pragma once

#include <QObject>

class QSocketNotifier;
class QTimer;
struct udev;
struct udev_monitor;

namespace platform {

// Watches the system's optical drives (through udev) and says when one
// arrives or goes away, or when a disc is inserted or taken out.
class DeviceMonitor : public QObject {
    Q_OBJECT
public:
    explicit DeviceMonitor(QObject *parent = nullptr);
    ~DeviceMonitor() override;

    bool isWatching() const { return m_monitor != nullptr; }

    // Events closer together than this are told once (a disc going in sends
    // several, and the drive's own examination sends more).
    static constexpr int kQuietMs = 700;

    // Counts one relevant change; opticalDevicesChanged() follows once the
    // changes have stopped for kQuietMs.
    void noteChange();

    // Whether a udev event (action and properties) concerns an optical drive
    // or its medium.
    static bool isOpticalChange(const char *action, const char *sysName, const char *mediaChange,
                                const char *cdrom);

signals:
    void opticalDevicesChanged();

private:
    void readEvents();

    udev *m_udev = nullptr;
    udev_monitor *m_monitor = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_quiet = nullptr;
};

} // namespace platform
