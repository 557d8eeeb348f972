// The wait cursor: shown over the whole application while an object of this class lives.
#pragma once

class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

    // How many wait cursors are shown now (0: the normal cursor).
    static int Count();
};
