#pragma once

#include <windows.h>

#include <string>

namespace stowfold::win32 {

// Writes the log lines into the multi-line edit of the log pane. Inserting
// one line at a time makes the edit re-measure its whole text each time, so
// a long run slows to a crawl; the lines gather here and reach the edit in
// one insertion through Flush(). The edit then holds every line in order,
// each followed by "\r\n", with the caret at the end and the newest line in
// view.
class LogPane {
  public:
    explicit LogPane(HWND edit) : edit_(edit) {}
    LogPane(const LogPane&) = delete;
    LogPane& operator=(const LogPane&) = delete;

    // True when the line is the first one waiting: the caller then arranges
    // a Flush() soon. A zero byte ends the line's text, as the edit would end
    // it, while the line break still follows.
    bool Append(const std::string& line);
    // Empties the pane, lines still waiting included.
    void Clear();
    void Flush();
    // The pane's text after a flush.
    std::string Text();

  private:
    HWND edit_;
    std::string pending_;  // each line followed by "\r\n"
};

}  // namespace stowfold::win32
