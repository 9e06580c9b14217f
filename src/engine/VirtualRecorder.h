#pragma once

#include "engine/Recorder.h"
#include "engine/VirtualDriveConfig.h"

namespace engine {

// What a virtual recorder remembers while the program runs.
struct VirtualDriveState {
    quint32 currentWriteSpeed = 0;
    bool ejected = false;
};

// A recorder described in the virtual-recorder file: deterministic answers,
// and any operation named in its "fail" map fails with the given text.
class VirtualRecorder : public Recorder {
public:
    VirtualRecorder(VirtualDriveSpec &spec, VirtualDriveState &state) : m_spec(spec), m_state(state) {}

    // The failure text configured for an operation, if any.
    static std::optional<QString> injectedFailure(const VirtualDriveSpec &spec, const char *operation);
    // The write speed the recorder settles on when asked for `requested`.
    static quint32 acceptedWriteSpeed(const VirtualDriveSpec &spec, quint32 requested);

    DeviceInformation information() const override;
    int discType() override;
    std::optional<quint64> freeSpace() override;
    bool trackInformation(quint32 &startAddress, quint8 &flags, QString &error) override;
    bool speeds(std::array<quint32, 4> &values, QString &error) override;
    bool setSpeeds(quint32 readSpeed, quint32 writeSpeed, QString &error) override;
    bool testUnitReady(QString &error) override;
    bool blank(QString &error) override;
    bool writeTree(ImageTree &tree, bool testWrite, const std::atomic<bool> &cancel,
                   QString &error) override;
    bool closeSession(QString &error) override;
    bool verifyTree(ImageTree &tree, quint32 startAddress, const std::atomic<bool> &cancel,
                    QString &error) override;
    bool eject(QString &error) override;

protected:
    bool failsAs(const char *operation, QString &error) const;
    // Room for the tree at its start address; false with `error` set.
    bool fits(const ImageTree &tree, QString &error) const;
    // Records what a write used.
    void wrote(const ImageTree &tree);

    VirtualDriveSpec &m_spec;
    VirtualDriveState &m_state;
};

} // namespace engine
