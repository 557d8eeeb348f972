// Real-time priority for the duration of PLL traffic: the process class and the thread
// priority are saved, raised, and restored (thread first) when the scope ends.
#pragma once

#include "platform/win_types.h"

class CRaisedPriority {
public:
    CRaisedPriority();
    ~CRaisedPriority();
    CRaisedPriority(const CRaisedPriority&) = delete;
    CRaisedPriority& operator=(const CRaisedPriority&) = delete;

private:
    DWORD savedClass;
    int savedThread;
};
