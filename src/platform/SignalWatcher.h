#pragma once

#include <QObject>

class QSocketNotifier;

namespace platform {

// Turns SIGINT, SIGTERM and SIGHUP (Ctrl+C, logout, kill) into a signal on
// the interface thread, so a burn in progress can be cancelled the way the
// Cancel button does it instead of the process dying mid-write and leaving
// a ruined disc. The system handler only writes one byte into a socket
// pair; everything else happens in the event loop. One watcher a process.
class SignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit SignalWatcher(QObject *parent = nullptr);
    ~SignalWatcher() override;

signals:
    // `signalNumber` is SIGINT, SIGTERM or SIGHUP.
    void terminationRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace platform
