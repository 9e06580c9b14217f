#pragma once

#include "engine/Recorder.h"
#include "engine/VirtualDriveConfig.h"

#include <memory>

#include <utility>

namespace engine {

class ImageFile;

// What a virtual recorder remembers while the program runs.
struct VirtualDriveState {
    quint32 currentWriteSpeed = 0;
    bool ejected = false;
    QString lastImage; // an image writer's last image, which verification reads
};

// An advisory lock (flock) on a virtual recorder's image file, held while a
// job has the recorder open. An image the lock had to create is removed
// again if nothing was written into it.
class ImageLock {
public:
    // Null with `error` set when another program holds the image.
    static std::unique_ptr<ImageLock> take(const QString &imagePath, QString &error);
    ~ImageLock();
    ImageLock(const ImageLock &) = delete;
    ImageLock &operator=(const ImageLock &) = delete;

private:
    ImageLock(int descriptor, QString path, bool created)
        : m_descriptor(descriptor), m_path(std::move(path)), m_created(created) {}
    int m_descriptor;
    QString m_path;
    bool m_created;
};

// A recorder described in the virtual-recorder file: deterministic answers,
// and any operation named in its "fail" map fails with the given text.
// Like the medium it stands for, it refuses to write read-only media, and
// on overwritable media (DVD+RW, BD-RE, DVD-RAM, restricted-overwrite
// DVD-RW) holding data it refuses a session behind the old one, which no
// reader would find: such a disc needs Erase Media.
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
    bool isBlank() override { return discType() != DISCENGINE_DISC_NONE && m_spec.usedBytes == 0; }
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

    void holdLock(std::unique_ptr<ImageLock> lock) { m_lock = std::move(lock); }
    // A line for the log after a job that went well (where an image went).
    QString takeNote() override { return std::exchange(note, QString()); }
    // "<label>.iso" in `folder`, or "<label> (2).iso", … when taken.
    static QString freshImageName(const QString &folder, const QString &label);

protected:
    bool failsAs(const char *operation, QString &error) const;
    // False with `error` set when this medium cannot take `tree`.
    bool refusesMedium(const ImageTree &tree, QString &error);
    // A write from the first sector replaces the whole disc: cuts the image
    // file after the new image so nothing of a longer earlier one trails it.
    bool cutAfter(const ImageTree &tree, QString &error) const;
    // Room for the tree at its start address; false with `error` set.
    bool fits(const ImageTree &tree, QString &error) const;
    // Streams the tree's image into `image` (null: a test write, nothing
    // stored), at the recorder's rate; false with `error` on failure or cancel.
    bool streamInto(ImageFile *image, ImageTree &tree, const std::atomic<bool> &cancel, QString &error);
    // Records what a write used.
    void wrote(const ImageTree &tree);

    VirtualDriveSpec &m_spec;
    VirtualDriveState &m_state;
    std::unique_ptr<ImageLock> m_lock;
    QString note;
};

} // namespace engine
