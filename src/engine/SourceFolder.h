#pragma once

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <string_view>

namespace engine {

// The folder of the last source looked at, held open. Sources are met
// folder by folder (in an assembly as in a pass over an image), and looking
// each one up by name from its folder spares the kernel walking the whole
// path again: a lookup per path component, for every file. An assembly or a
// pass holds its own; open() and forget() may come from different threads.
// A relative path's folder is found from the working directory of the
// moment it is first opened.
class SourceFolder {
public:
    SourceFolder() = default;
    ~SourceFolder() { forget(); }
    SourceFolder(const SourceFolder &) = delete;
    SourceFolder &operator=(const SourceFolder &) = delete;

    // `path` as the folder a lookup holds and the last component: no
    // folder (empty) for a bare name or a name right below the root, whose
    // name is then the whole path.
    struct Split {
        std::string_view folder;
        std::string_view name;
    };
    static Split split(std::string_view path)
    {
        const std::size_t slash = path.rfind('/');
        if (slash == std::string_view::npos || slash == 0)
            return {{}, path};
        return {path.substr(0, slash), path.substr(slash + 1)};
    }
    // The whole path of a split() one.
    static std::string joined(std::string_view folder, std::string_view name)
    {
        std::string whole(folder);
        if (!folder.empty())
            whole += '/';
        return whole.append(name);
    }

    // Where to look up `path` (in the file system's encoding, ending in a
    // NUL as C strings do) from: its folder's descriptor with `name` at the
    // last component, or AT_FDCWD with `name` the whole path when the
    // folder cannot be held open. The descriptor stays valid until the next
    // call, so only one thread may use this.
    int lookupFrom(std::string_view path, const char *&name)
    {
        const Split parts = split(path);
        const int held = parts.folder.empty() ? -1 : hold(parts.folder);
        name = held >= 0 ? parts.name.data() : path.data();
        return held >= 0 ? held : AT_FDCWD;
    }

    // Opens `path` as open(2) would, looked up from its folder.
    int open(std::string_view path, int flags)
    {
        std::lock_guard lock(m_lock);
        const char *name = nullptr;
        const int from = lookupFrom(path, name);
        return ::openat(from, name, flags);
    }

    // Opens `name` (NUL-terminated) in `folder`, a path as split() splits
    // it.
    int open(std::string_view folder, const char *name, int flags)
    {
        std::lock_guard lock(m_lock);
        if (folder.empty())
            return ::openat(AT_FDCWD, name, flags);
        const int held = hold(folder);
        if (held >= 0)
            return ::openat(held, name, flags);
        return ::openat(AT_FDCWD, joined(folder, name).c_str(), flags);
    }

    // What opening a source for a pass found of the file that was added.
    enum class Found { AsAdded, Unopened, NotAFile, Resized };
    // Opens `path` to read a source that was added as a regular file of
    // `size` bytes. A source replaced by a pipe or device since must not
    // block the write (O_NONBLOCK) nor be read (the type check), and one of
    // another size would not fill the room the image gave it. The
    // descriptor when it is as added (the caller closes it), else -1 with
    // errno kept for Unopened; `facts` is what fstat(2) said.
    int openAsAdded(std::string_view path, off_t size, struct stat &facts, Found &found)
    {
        return checkOpened(open(path, kReading), size, facts, found);
    }
    // The same for a path as split() splits it (see open()).
    int openAsAdded(std::string_view folder, const char *name, off_t size, struct stat &facts,
                    Found &found)
    {
        return checkOpened(open(folder, name, kReading), size, facts, found);
    }

    // Lets the held folder go: the next lookup opens its folder anew (a
    // new pass must see a folder replaced since the last one).
    void forget()
    {
        std::lock_guard lock(m_lock);
        closeHeld();
    }

private:
    static constexpr int kReading = O_RDONLY | O_CLOEXEC | O_NONBLOCK;

    // The descriptor of `folder`, held from now on; -1 when it cannot be
    // opened.
    int hold(std::string_view folder)
    {
        if (!m_known || folder != m_folder) {
            closeHeld();
            m_folder.assign(folder);
            m_known = true;
            m_descriptor = ::open(m_folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
        return m_descriptor;
    }

    static int checkOpened(int descriptor, off_t size, struct stat &facts, Found &found)
    {
        facts = {};
        if (descriptor < 0 || ::fstat(descriptor, &facts) != 0)
            found = Found::Unopened;
        else if (!S_ISREG(facts.st_mode))
            found = Found::NotAFile;
        else if (facts.st_size != size)
            found = Found::Resized;
        else
            return (found = Found::AsAdded, descriptor);
        if (descriptor >= 0) {
            const int why = errno;
            ::close(descriptor);
            errno = why;
        }
        return -1;
    }

    void closeHeld()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = -1;
        m_known = false;
    }

    std::mutex m_lock;
    std::string m_folder;
    bool m_known = false;
    int m_descriptor = -1;
};

} // namespace engine
