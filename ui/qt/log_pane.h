#pragma once

#include <QString>
#include <QTimer>

class QPlainTextEdit;

namespace stowfold {

// Writes the log lines into the log pane. Laying out the pane once per line
// makes a long run slow, so the lines gather here and reach the pane in one
// insertion: on the next turn of the event loop, or earlier through Flush()
// when the window is about to be seen or its log read. The pane then holds
// every line in order, each followed by a line break, the newest in view.
class LogPane {
  public:
    explicit LogPane(QPlainTextEdit* pane);
    LogPane(const LogPane&) = delete;
    LogPane& operator=(const LogPane&) = delete;

    void Append(const QString& line);
    // Empties the pane, lines still waiting included.
    void Clear();
    void Flush();
    // The pane's text after a flush.
    QString Text();

  private:
    QPlainTextEdit* pane_;
    QString pending_;  // each line followed by its line break
    QTimer flush_timer_;
};

}  // namespace stowfold
