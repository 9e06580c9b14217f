// libFuzzer target: the collection reader must never crash or hang, whatever
// the bytes. Build and run with fuzz/run.

#include "collections/CollectionFormat.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    collection::Reader reader(&buffer);
    collection::Event event;
    qint64 events = 0;
    while (reader.next(event)) {
        ++events;
        if (reader.depth() < 0)
            __builtin_trap(); // more ends than starts reached the caller
    }
    // Every line yields at most one event, plus one end per open folder.
    if (events > qint64(size) + 1)
        __builtin_trap();
    return 0;
}
