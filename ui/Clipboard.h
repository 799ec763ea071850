#pragma once
// Text put on the clipboard by the grids goes through here, so that tests can see it without
// touching the desktop's clipboard.

#include <QClipboard>
#include <QString>
#include <functional>

class Clipboard {
  public:
    using Hook = std::function<void(const QString&, QClipboard::Mode)>;

    // Puts `text` on the clipboard as plain text (Ctrl+C, names to paste).
    static void SetText(const QString& text);
    // Puts `text` in the primary selection, which a middle click pastes, leaving the
    // clipboard alone; nothing where the desktop has no primary selection.
    static void SetSelection(const QString& text);

    // Tests: while a hook is set, the texts go to it with their mode instead of the desktop.
    // An empty hook uses the desktop again.
    static void SetTestHook(Hook hook);
};
