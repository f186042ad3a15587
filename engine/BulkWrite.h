#pragma once

// A long run of writes whose pages are not read again soon (an import of
// many rows): while it lasts, the database keeps at most a few megabytes of
// its pages in memory instead of its usual cache, so that the run's memory
// stays flat however many rows it writes. The usual cache comes back when it
// ends. Nothing else changes: the writes, their transaction and what other
// users see are as without it.
namespace engine {

class Database;

class BulkWrite
{
public:
    explicit BulkWrite(Database &db);
    ~BulkWrite();
    BulkWrite(const BulkWrite &) = delete;
    BulkWrite &operator=(const BulkWrite &) = delete;

    // The pages kept while it lasts, in kilobytes.
    static constexpr int cacheKb = 8192;

private:
    Database &m_db;
    long long m_usual = 0;   // the cache setting to give back (0: nothing to give back)
};

}
