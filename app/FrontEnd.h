#pragma once
// Everything the core asks of a front end. The window implements it with queued calls onto
// its own thread, the command-line program with a queue its main thread drains. Every call
// may come from any thread and must return without waiting for the front end's thread.

#include <string>

class FrontEnd {
  public:
    virtual ~FrontEnd() = default;

    // Message 1124 to the Domain Evaluation view: flush the string stack into the database,
    // reload both grids, then the two-tone beep.
    virtual void Post1124() = 0;
    // Message 1125 to the main frame: show the progress text.
    virtual void Post1125(const std::string& progressText) = 0;
    // A newly found domain, appended to the Domain Evaluation grid with "?" in every other
    // column until the next reload.
    virtual void AppendEvaluationRow(const std::string& domain) = 0;
    // Position of the Domain Evaluation view's progress bar, 0 to 100.
    virtual void SetProgressBar(int percent) = 0;
    // Reload both grids from their tables (the document's RefreshViews).
    virtual void ReloadGrids() = 0;
    // The two-tone notification (1000 Hz then 1500 Hz, 100 ms each).
    virtual void Beep() = 0;
    // Opens an address in the user's browser, never through a shell.
    virtual void OpenUrl(const std::string& url) = 0;
    // A database step failed (a flush, a move, a delete...): one line for the user, already in
    // the log. The window shows it in its status bar and a box, the command line on stderr
    // and in its exit code. Called on the document's thread.
    virtual void ReportError(const std::string& text) { (void)text; }
    // A step that failed and is tried again (a flush of a busy database: its results stay
    // queued), already in the log. The window shows it as an error; the command line waits
    // for the outcome: it reports only what is finally lost.
    virtual void ReportRetry(const std::string& text) { (void)text; }
};
