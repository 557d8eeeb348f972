/*
 * Reads both current priorities in the initialiser list, before the body raises them, so the
 * destructor has the earlier values.
 */
#include "app/raised_priority.h"

#include "platform/os.h"

CRaisedPriority::CRaisedPriority() : savedClass(Os().GetPriorityClass()), savedThread(Os().GetThreadPriority()) {
    Os().SetPriorityClass(REALTIME_PRIORITY_CLASS);
    Os().SetThreadPriority(THREAD_PRIORITY_TIME_CRITICAL);
}

CRaisedPriority::~CRaisedPriority() {
    Os().SetThreadPriority(savedThread);
    Os().SetPriorityClass(savedClass);
}
