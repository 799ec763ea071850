#pragma once
// Text put on the clipboard by the grids goes through here, so that tests can see it without
// touching the desktop's clipboard.

#include <QString>
#include <functional>

class Clipboard {
  public:
    using Hook = std::function<void(const QString&)>;

    // Puts `text` on the clipboard as plain text.
    static void SetText(const QString& text);

    // Tests: while a hook is set, SetText hands the text to it instead of the clipboard. An
    // empty hook uses the clipboard again.
    static void SetTestHook(Hook hook);
};
