#pragma once

#include <QObject>

class QSocketNotifier;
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
};

} // namespace platform
