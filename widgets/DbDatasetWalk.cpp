#include "widgets/DbDatasetWalk.h"

#include "engine/Logging.h"
#include "widgets/Logging.h"

#include <QtDebug>
#include <exception>
#include <utility>

bool DbDatasetWalk::canWalk(const engine::Dataset &dataset)
{
    return dataset.state() == engine::DatasetState::Browse && !dataset.controlsDisabled();
}

DbDatasetWalk::DbDatasetWalk(engine::Dataset &dataset)
    : m_dataset(dataset), m_bookmark(dataset.bookmark()), m_bof(dataset.bof()), m_eof(dataset.eof())
{
    m_afterScroll = std::exchange(m_dataset.afterScroll, nullptr);
    m_dataset.disableControls();
}

DbDatasetWalk::~DbDatasetWalk()
{
    // BOF and EOF mark the first and the last row, so first() and last() put
    // back both the row and the flag; any other row is found by its bookmark.
    try {
        if (m_dataset.isActive()) {
            if (m_bof)
                m_dataset.first();
            else if (m_eof)
                m_dataset.last();
            else if (!m_dataset.gotoBookmark(m_bookmark))
                m_dataset.first();
        }
    } catch (const std::exception &) {
        engine::logCaughtFailure(lcWidgets(), "Putting the cursor back after a walk");
    }
    m_dataset.afterScroll = std::move(m_afterScroll);
    m_dataset.enableControls();
}
