/*
 * Decides whether a log pane is scrolled to its end with its newest line fully in view, and gives
 * the positions it found when it is not.
 */
#include "tests/qt/log_pane_checks.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace stowfold::testing {

::testing::AssertionResult ShowsTheNewestLine(const QPlainTextEdit& pane) {
    const QScrollBar* vertical = pane.verticalScrollBar();
    if (vertical->value() != vertical->maximum()) {
        return ::testing::AssertionFailure()
               << "scrolled to " << vertical->value() << " of " << vertical->maximum();
    }
    const QTextBlock newest = pane.document()->lastBlock().previous();
    // An empty document has a single block with none before it, so an empty pane fails here.
    if (!newest.isValid()) return ::testing::AssertionFailure() << "the pane holds no line";
    const QRect line = pane.cursorRect(QTextCursor(newest));
    const QRect viewport = pane.viewport()->rect();
    // The whole cursor rectangle must fit, so a line cut off at the edge fails.
    if (!viewport.contains(line)) {
        return ::testing::AssertionFailure()
               << "the newest line is at y " << line.top() << " to " << line.bottom()
               << ", the viewport " << viewport.top() << " to " << viewport.bottom();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace stowfold::testing
