#include "burn/SourceChecks.h"

#include "burn/AssemblyItems.h"

#include <QFile>

SourceChecks::SourceChecks(std::vector<QTreeWidgetItem *> files)
    : m_files(std::move(files)), m_ring(qMin(m_files.size(), kAhead))
{
    if (!m_files.empty())
        m_thread = std::thread([this] { checkAhead(); });
}

SourceChecks::~SourceChecks()
{
    stop();
}

void SourceChecks::stop()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

SourceChecks::Checked SourceChecks::checkNow(QTreeWidgetItem *file, FolderByFolder &folders)
{
    Checked checked;
    checked.source = assembly::sourcePathOf(file);
    checked.encoded = QFile::encodeName(checked.source);
    checked.problem = assembly::sourceProblem(checked.source, checked.encoded, folders);
    if (checked.problem.isEmpty())
        checked.facts = folders.facts();
    return checked;
}

void SourceChecks::checkAhead()
{
    // The items are only read here: the compilation does not change while
    // a burn runs, and the thread that takes the checks walks the same items.
    FolderByFolder folders;
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        {
            std::unique_lock<std::mutex> hold(m_lock);
            while (!m_stopping && i - m_released >= m_ring.size()) {
                m_checkerWaits = true;
                m_changed.wait(hold);
                m_checkerWaits = false;
            }
            if (m_stopping)
                return;
        }
        // The slot is free: take() moved its check out before releasing it.
        m_ring[i % m_ring.size()] = checkNow(m_files[i], folders);
        bool wake = false;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            ++m_checked;
            wake = m_takerWaits;
        }
        if (wake)
            m_changed.notify_all();
    }
}

SourceChecks::Checked SourceChecks::take(QTreeWidgetItem *file)
{
    if (!m_onTheSpot && (m_taken >= m_files.size() || m_files[m_taken] != file)) {
        m_onTheSpot = true;
        stop();
    }
    if (m_onTheSpot)
        return checkNow(file, m_folders);
    std::unique_lock<std::mutex> hold(m_lock);
    while (m_checked <= m_taken) {
        m_takerWaits = true;
        m_changed.wait(hold);
        m_takerWaits = false;
    }
    hold.unlock();
    Checked checked = std::move(m_ring[m_taken % m_ring.size()]);
    ++m_taken;
    hold.lock();
    m_released = m_taken;
    const bool wake = m_checkerWaits;
    hold.unlock();
    if (wake)
        m_changed.notify_all();
    return checked;
}
