#pragma once

#include <QtGlobal>
#include <optional>

// Progress of undoing or removing: runs down from 100 by each item's share
// of the total, truncated toward zero, and reports a value only when it
// changes.
class CountdownProgress {
public:
    void start(qint64 total)
    {
        m_total = total;
        m_done = 0;
        m_last = -1;
    }

    // Counts one item; the new percentage when it differs from the last one.
    std::optional<int> step()
    {
        ++m_done;
        const int percent =
            m_total > 0 ? int(100.0 - (100.0 / double(m_total)) * double(m_done)) : 0;
        if (percent == m_last)
            return std::nullopt;
        m_last = percent;
        return percent;
    }

private:
    qint64 m_total = 0;
    qint64 m_done = 0;
    int m_last = -1;
};
