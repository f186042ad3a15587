#pragma once

// Sets a state flag (loading, saving, suppressing notifications) for the
// work that follows and puts back its earlier value when the scope ends,
// however it ends, or earlier by restore() where the flag must drop before
// the rest of the scope runs. Where the flag may simply last to the end of
// the scope, QScopedValueRollback does the same.
class ScopedFlag
{
public:
    explicit ScopedFlag(bool &flag, bool value = true) : m_flag(flag), m_earlier(flag) { m_flag = value; }
    ~ScopedFlag() { restore(); }
    ScopedFlag(const ScopedFlag &) = delete;
    ScopedFlag &operator=(const ScopedFlag &) = delete;

    void restore()
    {
        if (m_active)
            m_flag = m_earlier;
        m_active = false;
    }

private:
    bool &m_flag;
    bool m_earlier;
    bool m_active = true;
};
