#pragma once
#include "engine/Dataset.h"
#include "engine/Logging.h"

namespace engine {

// Leaves a dataset closed when a piece of work ends, however it ends (an
// edit left pending is dropped with its lock, as close() does). With AsFound the dataset is closed
// only when it was closed as the work began (one the caller had open stays
// open). A failure to close is logged, not raised: the work's own failure is
// what the caller reports.
//
//   const engine::CloseAtEnd closeStaff(staff);
//   staff.open();
class CloseAtEnd
{
public:
    enum When { Always, AsFound };
    explicit CloseAtEnd(Dataset &d, When when = Always) : m_d(d), m_close(when == Always || !d.isActive()) {}
    ~CloseAtEnd()
    {
        if (!m_close)
            return;
        try {
            m_d.close();
        } catch (...) {
            logCaughtFailure(lcEngine(), "Closing a dataset after its work");
        }
    }
    CloseAtEnd(const CloseAtEnd &) = delete;
    CloseAtEnd &operator=(const CloseAtEnd &) = delete;

private:
    Dataset &m_d;
    bool m_close;
};

}
