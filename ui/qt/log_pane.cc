#include "ui/qt/log_pane.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

namespace stowfold {

LogPane::LogPane(QPlainTextEdit* pane) : pane_(pane) {
    flush_timer_.setSingleShot(true);
    flush_timer_.setInterval(0);
    QObject::connect(&flush_timer_, &QTimer::timeout, [this] { Flush(); });
}

void LogPane::Append(const QString& line) {
    pending_ += line;
    pending_ += QLatin1Char('\n');
    if (!flush_timer_.isActive()) flush_timer_.start();
}

void LogPane::Clear() {
    flush_timer_.stop();
    pending_.clear();
    pane_->clear();
}

void LogPane::Flush() {
    flush_timer_.stop();
    if (pending_.isEmpty()) return;
    QTextCursor cursor(pane_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(pending_);
    pending_.clear();
    // The caret behind the newest line; the caret's column and the end of
    // the text in view, so that the newest line shows.
    pane_->setTextCursor(cursor);
    pane_->ensureCursorVisible();
    QScrollBar* vertical = pane_->verticalScrollBar();
    vertical->setValue(vertical->maximum());
}

QString LogPane::Text() {
    Flush();
    return pane_->toPlainText();
}

}  // namespace stowfold
