/*
 * Qt stacks override cursors, so nested objects each push and pop one, and the normal cursor
 * returns with the last.
 */
#include "ui/framework/wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
int g_waitCursorCount = 0;
}

CWaitCursor::CWaitCursor() {
    ++g_waitCursorCount;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

CWaitCursor::~CWaitCursor() {
    --g_waitCursorCount;
    QGuiApplication::restoreOverrideCursor();
}

int CWaitCursor::Count() { return g_waitCursorCount; }
