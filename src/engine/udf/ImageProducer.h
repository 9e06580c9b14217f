#pragma once

#include "engine/ChecksumList.h"
#include "engine/SourceFolder.h"
#include "engine/udf/Volume.h"

#include <memory>
#include <string>
#include <vector>

namespace udf {

// Produces a planned volume's image strictly in order, as many bytes at a
// time as asked: generated structures one item at a time, file data read
// from the sources straight into the caller's buffer, zeros where nothing
// is recorded. Holds at most one folder's structures and one open file.
class ImageProducer {
public:
    explicit ImageProducer(std::shared_ptr<const Volume> volume);
    ~ImageProducer();
    ImageProducer(const ImageProducer &) = delete;
    ImageProducer &operator=(const ImageProducer &) = delete;

    // Fills `buffer` with the next `length` bytes (never past the end).
    // False when a source cannot be read or no longer has the size it had
    // when it was added; `error` names the file. A volume is never finished
    // with other bytes than the planned ones.
    bool read(char *buffer, std::uint64_t length, std::string &error);
    std::uint64_t position() const { return m_position; }

private:
    std::uint64_t fromHeader(char *out, std::uint64_t length);
    std::uint64_t fromMetadata(char *out, std::uint64_t length);
    bool fromFiles(char *out, std::uint64_t length, std::uint64_t &produced, std::string &error);
    std::uint64_t fromTail(char *out, std::uint64_t length);
    bool openFile(const Node &file, std::string &error);
    void closeFile();

    std::shared_ptr<const Volume> m_volume;
    std::uint64_t m_position = 0;
    std::vector<std::uint8_t> m_header;
    std::size_t m_metaIndex = 0;
    std::vector<std::uint8_t> m_metaBytes;
    std::size_t m_metaBytesIndex = SIZE_MAX;
    std::size_t m_fileIndex = 0;
    int m_descriptor = -1;
    engine::SourceFolder m_sources; // the folder of the last file read
};

} // namespace udf
