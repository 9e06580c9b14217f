#include "engine/VirtualRecorder.h"

namespace engine {

std::optional<QString> VirtualRecorder::injectedFailure(const VirtualDriveSpec &spec,
                                                        const char *operation)
{
    const auto found = spec.failures.constFind(QLatin1String(operation));
    if (found == spec.failures.constEnd())
        return std::nullopt;
    return *found;
}

quint32 VirtualRecorder::acceptedWriteSpeed(const VirtualDriveSpec &spec, quint32 requested)
{
    if (spec.writeSpeeds.isEmpty())
        return spec.maxWriteSpeed ? qMin(requested, spec.maxWriteSpeed) : requested;
    quint32 accepted = spec.writeSpeeds.first();
    for (quint32 speed : spec.writeSpeeds) {
        if (speed <= requested)
            accepted = speed;
    }
    return accepted;
}

DeviceInformation VirtualRecorder::information() const
{
    return {m_spec.vendor, m_spec.product, m_spec.revision, 0, m_spec.driveText};
}

int VirtualRecorder::discType()
{
    return m_state.ejected ? 14 : m_spec.discType;
}

std::optional<quint64> VirtualRecorder::freeSpace()
{
    if (injectedFailure(m_spec, "GetDiscFreeSpace") || discType() == 14)
        return std::nullopt;
    return quint64(m_spec.capacityBytes - m_spec.usedBytes);
}

bool VirtualRecorder::trackInformation(quint32 &startAddress, quint8 &flags, QString &error)
{
    if (const auto failure = injectedFailure(m_spec, "GetTrackInformation")) {
        error = *failure;
        return false;
    }
    startAddress = quint32(m_spec.usedBytes / 2048);
    flags = quint8(m_spec.trackFlag);
    return true;
}

bool VirtualRecorder::speeds(std::array<quint32, 4> &values, QString &error)
{
    if (const auto failure = injectedFailure(m_spec, "GetSpeeds")) {
        error = *failure;
        return false;
    }
    const quint32 current = m_state.currentWriteSpeed ? m_state.currentWriteSpeed
                                                      : m_spec.maxWriteSpeed;
    values = {m_spec.maxWriteSpeed, m_spec.maxWriteSpeed, current, m_spec.maxWriteSpeed};
    return true;
}

bool VirtualRecorder::setSpeeds(quint32, quint32 writeSpeed, QString &error)
{
    if (const auto failure = injectedFailure(m_spec, "SetSpeeds")) {
        error = *failure;
        return false;
    }
    if (writeSpeed != 65535)
        m_state.currentWriteSpeed = acceptedWriteSpeed(m_spec, writeSpeed);
    return true;
}

} // namespace engine
