/*
 * Holds the one process-wide EngineState and small helpers over it: reloading the virtual
 * recorders from the file named in the environment, handing over startup warnings once, and
 * copying text into C message buffers.
 */
#include "engine/EngineState.h"

#include <QCoreApplication>
#include <cstring>

namespace engine {

EngineState &state()
{
    // This is a function-local static, built on the first call; C++ makes that initialization
    // thread-safe.
    static EngineState instance;
    return instance;
}

void reloadVirtualRecorders()
{
    EngineState &engineState = state();
    const QString file = qEnvironmentVariable("PELLANDRA_VIRTUAL_DRIVES");
    // If the variable is unset or empty, there are no virtual recorders.
    const VirtualDriveConfig config =
        file.isEmpty() ? VirtualDriveConfig{} : loadVirtualDriveConfig(file);
    engineState.virtualDrives = config.drives;
    // Makes one fresh state per recorder at the same index, so earlier ejects and sessions are
    // forgotten.
    engineState.virtualState = QList<VirtualDriveState>(config.drives.size());
    engineState.jobVirtualRecorder = -1;
}

QStringList takeStartupWarnings()
{
    QStringList warnings;
    // Swapping empties the stored list, so each warning is handed over only once.
    warnings.swap(state().startupWarnings);
    return warnings;
}

void writeMessage(char *message, int messageSize, const QString &text)
{
    if (!message || messageSize < 1)
        return;
    QByteArray bytes = text.toUtf8();
    // Keeps one byte free for the terminator. Example: with size 3, "aé!" is cut to the two bytes
    // 61 C3. The lone lead byte C3 is then dropped, leaving "a".
    if (bytes.size() >= messageSize) {
        bytes.truncate(messageSize - 1);
        // Do not leave half a UTF-8 sequence at the cut.
        while (!bytes.isEmpty() && (static_cast<unsigned char>(bytes.back()) & 0xC0) == 0x80)
            bytes.chop(1);
        if (!bytes.isEmpty() && (static_cast<unsigned char>(bytes.back()) & 0x80))
            bytes.chop(1);
    }
    std::memcpy(message, bytes.constData(), static_cast<size_t>(bytes.size()));
    message[bytes.size()] = '\0';
}

} // namespace engine
