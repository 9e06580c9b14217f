#include "burn/SourceChecks.h"

#include "burn/AssemblyItems.h"

#include <QFile>

SourceChecks::SourceChecks(std::vector<QTreeWidgetItem *> files)
    : m_files(std::move(files)), m_slotCount(qMax<std::size_t>(1, qMin(m_files.size(), kAhead))),
      m_ring(std::make_unique<Slot[]>(m_slotCount)), m_batch(qMax<std::size_t>(1, m_slotCount / 4))
{
    const std::size_t checkers = qMin<std::size_t>(kCheckers, m_files.size());
    for (std::size_t first = 0; first < checkers; ++first)
        m_threads.emplace_back([this, first, checkers] { checkAhead(first, checkers); });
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
        m_changed.notify_all();
    }
    for (std::thread &thread : m_threads)
        if (thread.joinable())
            thread.join();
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

void SourceChecks::checkAhead(std::size_t first, std::size_t step)
{
    // The items are only read here: the compilation does not change while
    // a burn runs, and the thread that takes the checks walks the same items.
    FolderByFolder folders;
    for (std::size_t i = first; i < m_files.size(); i += step) {
        if (i - m_released >= m_slotCount) {
            // A full ring waits until a batch of slots is free, so that the
            // two sides do not wake each other for every file.
            std::unique_lock<std::mutex> hold(m_lock);
            ++m_checkersWaiting;
            m_changed.wait(hold, [&] {
                return m_stopping || i - m_released < m_slotCount - m_batch;
            });
            --m_checkersWaiting;
        }
        if (m_stopping)
            return;
        // The slot is free: take() moved its last check out before releasing it.
        Slot &slot = m_ring[i % m_slotCount];
        slot.checked = checkNow(m_files[i], folders);
        slot.holds = i + 1;
        // A waiting take() waits for a batch; whichever checker makes the
        // batch's last check (one of its last `step`) wakes it.
        if (m_takerWaits && i + step > m_wakeAt) {
            std::lock_guard<std::mutex> hold(m_lock);
            m_changed.notify_all();
        }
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
    Slot &slot = m_ring[m_taken % m_slotCount];
    if (slot.holds != m_taken + 1) {
        const std::size_t last = qMin(m_taken + m_batch, m_files.size()) - 1;
        const auto batchReady = [&] {
            for (std::size_t i = m_taken; i <= last; ++i)
                if (m_ring[i % m_slotCount].holds != i + 1)
                    return false;
            return true;
        };
        std::unique_lock<std::mutex> hold(m_lock);
        m_wakeAt = last;
        m_takerWaits = true;
        // Checkers waiting for room get it now: the ring is as empty as it
        // gets.
        if (m_checkersWaiting > 0)
            m_changed.notify_all();
        m_changed.wait(hold, batchReady);
        m_takerWaits = false;
    }
    Checked checked = std::move(slot.checked);
    ++m_taken;
    m_released = m_taken;
    if (m_checkersWaiting > 0 && m_taken % m_batch == 0) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_changed.notify_all();
    }
    return checked;
}
