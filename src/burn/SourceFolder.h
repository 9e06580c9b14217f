#pragma once

#include <QByteArray>

#include <fcntl.h>
#include <unistd.h>

namespace assembly {

// The folder of the last source looked at, held open: an assembly looks at
// every file of a folder in turn, and looking each one up by name from its
// folder spares the kernel walking the whole path again (a lookup per path
// component, several times per file).
class SourceFolder {
public:
    SourceFolder() = default;
    ~SourceFolder() { forget(); }
    SourceFolder(const SourceFolder &) = delete;
    SourceFolder &operator=(const SourceFolder &) = delete;

    // Where to look `path` (in the file system's encoding) up from: its
    // folder's descriptor with `nameAt` at the name, or AT_FDCWD with
    // `nameAt` 0 (the whole path) when the folder cannot be held open.
    int lookupFrom(const QByteArray &path, qsizetype &nameAt)
    {
        nameAt = 0;
        const qsizetype slash = path.lastIndexOf('/');
        if (slash <= 0)
            return AT_FDCWD;
        const QByteArrayView folder(path.constData(), slash);
        if (!m_known || folder != QByteArrayView(m_folder)) {
            forget();
            m_folder = folder.toByteArray();
            m_known = true;
            m_descriptor = ::open(m_folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
        if (m_descriptor < 0)
            return AT_FDCWD;
        nameAt = slash + 1;
        return m_descriptor;
    }

private:
    void forget()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = -1;
        m_known = false;
    }

    QByteArray m_folder;
    bool m_known = false;
    int m_descriptor = -1;
};

} // namespace assembly
