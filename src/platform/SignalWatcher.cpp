/*
 * Installs one handler for SIGINT, SIGTERM and SIGHUP that writes the signal number as a byte into
 * a file-scope, non-blocking socket pair. A QSocketNotifier on the other end runs readSignal in
 * the event loop, and readSignal emits terminationRequested for each byte.
 */
#include "platform/SignalWatcher.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

int signalSockets[2] = {-1, -1};
constexpr int kWatched[] = {SIGINT, SIGTERM, SIGHUP};

void onSignal(int number)
{
    // errno is restored because write may change it under the interrupted code.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // Nothing else is safe in a signal handler; a full socket drops the byte,
    // and the one before it already asks for the same.
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
    errno = saved;
}

} // namespace

SignalWatcher::SignalWatcher(QObject *parent) : QObject(parent)
{
    // If the pair cannot be made, no handler is installed, so the signals keep their default
    // effect.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSockets) != 0)
        return;
    m_notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalWatcher::readSignal);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kWatched)
        ::sigaction(number, &action, nullptr);
}

SignalWatcher::~SignalWatcher()
{
    // The handlers go back to their defaults before the sockets close, so a late signal never
    // writes to a closed descriptor.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number : kWatched)
        ::sigaction(number, &action, nullptr);
    delete m_notifier;
    for (int &socket : signalSockets) {
        if (socket >= 0)
            ::close(socket);
        socket = -1;
    }
}

void SignalWatcher::readSignal()
{
    unsigned char byte = 0;
    // The reads are non-blocking, so the loop ends once the socket is empty, and one notification
    // serves several bytes.
    while (::read(signalSockets[1], &byte, 1) == 1)
        emit terminationRequested(int(byte));
}

} // namespace platform
