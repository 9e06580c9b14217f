#pragma once

#include "engine/ImageTree.h"
#include "engine/SourceFolder.h"
#include "engine/udf/Volume.h"

#include <memory>

namespace engine {

// The folder tree behind DiscEngine_UDF2_DirectoryRootCreate. Its nodes are
// udf::Node pointers; the handle itself stands for the root folder.
struct UdfFolderTree : Handle {
    UdfFolderTree();
    ~UdfFolderTree() override;
    std::shared_ptr<udf::Tree> tree = std::make_shared<udf::Tree>();
    // Planning places the nodes, so a tree makes one volume; a second would
    // move the structures of the first under its feet.
    bool planned = false;

    // Sources are added folder by folder; the last one's folder is held
    // until the volume is planned.
    SourceFolder sources;

    // The folder a node argument names: the root when it is a tree handle.
    static udf::Node *folderOf(void *node);
    // The tree a folder belongs to, or null.
    static UdfFolderTree *treeOf(const udf::Node *folder);
};

struct UdfVolumeHandle : Handle {
    std::shared_ptr<const udf::Volume> volume;
};

// A planned UDF volume as a tree the recorders write and verify. UDF finds
// its structures from the disc's first sector, so the image starts there.
class UdfImageTree : public ImageTree {
public:
    explicit UdfImageTree(std::shared_ptr<const udf::Volume> volume);

    bool isBuilt() const override { return true; }
    qint64 size() const override { return qint64(m_volume->sizeInBytes()); }
    std::uint32_t startAddress() const override { return 0; }
    QString label() const override { return QString::fromStdU16String(m_volume->options().label); }
    bool startsTheDisc() const override { return true; }

    bool stream(const Sink &sink, QString &error) override;
    void *createBurnSource(QString &error) override;
    QString takeFailureText() override { return takeSourceFailure(); }
    std::optional<FileExtent> fileAt(qint64 block, QString &structure) const override;
    qint64 fileCount() const override { return qint64(m_volume->files().size()); }

    const udf::Volume &volume() const { return *m_volume; }

protected:
    // A comparison reads the sources a few pieces ahead of the image.
    bool streamToCompare(const Reader &read, const Sink &sink, QString &error) override;

private:
    bool produce(const Sink &sink, bool ahead, QString &error);

    std::shared_ptr<const udf::Volume> m_volume;
};

// The time stamp record handed to DiscEngine_UDF2_VolumeUnicodeCreate:
// year (16 bits), month, day, hour, minute, second, hundredths, zone (16
// bits: offset from UTC in minutes, 12-bit two's complement).
udf::Timestamp timestampFromRecord(const unsigned char *record);
// 16 hex digits that set this volume apart: its time and a digest of its
// label and tree, so that the same input still gives the same bytes.
std::string volumeSetPrefix(const udf::Tree &tree, const udf::Timestamp &time,
                            const std::u16string &label);

} // namespace engine
