/*
 * Turns udev block-disk events into one delayed opticalDevicesChanged signal. The constructor
 * opens a udev netlink monitor and connects its descriptor to readEvents. readEvents drains the
 * pending events and calls noteChange when any of them concerns an optical drive. noteChange
 * restarts a single-shot timer whose timeout emits the signal. When udev cannot be opened the
 * timer still works, and isWatching reports false.
 */
#include "platform/DeviceMonitor.h"

#include <QSocketNotifier>
#include <QTimer>
#include <cstring>
#include <libudev.h>

namespace platform {

DeviceMonitor::DeviceMonitor(QObject *parent) : QObject(parent), m_quiet(new QTimer(this))
{
    // Because each change restarts the timer, changes at 0, 300 and 600 ms give one signal at 1300
    // ms.
    m_quiet->setSingleShot(true);
    m_quiet->setInterval(kQuietMs);
    connect(m_quiet, &QTimer::timeout, this, &DeviceMonitor::opticalDevicesChanged);
    m_udev = udev_new();
    if (!m_udev)
        return;
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (!m_monitor)
        return;
    udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "block", "disk");
    if (udev_monitor_enable_receiving(m_monitor) < 0) {
        udev_monitor_unref(m_monitor);
        m_monitor = nullptr;
        return;
    }
    m_notifier = new QSocketNotifier(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &DeviceMonitor::readEvents);
}

DeviceMonitor::~DeviceMonitor()
{
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    if (m_udev)
        udev_unref(m_udev);
}

bool DeviceMonitor::isOpticalChange(const char *action, const char *sysName,
                                    const char *mediaChange, const char *cdrom)
{
    if (!action || !sysName)
        return false;
    // "sr0" counts by its name alone; any other name counts only when ID_CDROM is "1".
    const bool optical = std::strncmp(sysName, "sr", 2) == 0 || (cdrom && std::strcmp(cdrom, "1") == 0);
    if (!optical)
        return false;
    if (std::strcmp(action, "add") == 0 || std::strcmp(action, "remove") == 0)
        return true;
    // A "change" counts only when DISK_MEDIA_CHANGE is "1"; other changes on the drive are
    // ignored.
    return std::strcmp(action, "change") == 0 && mediaChange && std::strcmp(mediaChange, "1") == 0;
}

void DeviceMonitor::readEvents()
{
    bool changed = false;
    while (udev_device *device = udev_monitor_receive_device(m_monitor)) {
        changed = changed
            || isOpticalChange(udev_device_get_action(device), udev_device_get_sysname(device),
                               udev_device_get_property_value(device, "DISK_MEDIA_CHANGE"),
                               udev_device_get_property_value(device, "ID_CDROM"));
        udev_device_unref(device);
    }
    if (changed)
        noteChange();
}

void DeviceMonitor::noteChange()
{
    m_quiet->start();
}

} // namespace platform
