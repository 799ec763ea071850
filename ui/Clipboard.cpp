/*
 * Sends text to the desktop clipboard or primary selection, or to a hook that tests can install
 * instead.
 */
#include "ui/Clipboard.h"

#include <QGuiApplication>

namespace {

// UI thread only, like the clipboard itself.
Clipboard::Hook& TestHook() {
    // A function-local static, so it is created at first use and stays empty until SetTestHook
    // sets it.
    static Clipboard::Hook hook;
    return hook;
}

void Put(const QString& text, QClipboard::Mode mode) {
    // A set std::function tests true, so while a hook is installed, texts in both modes go to it
    // and never reach the desktop.
    if (const Clipboard::Hook& hook = TestHook()) {
        hook(text, mode);
        return;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    // No clipboard, or a request for a primary selection on a desktop without one, drops the text
    // silently.
    if (clipboard == nullptr ||
        (mode == QClipboard::Selection && !clipboard->supportsSelection())) {
        return;
    }
    clipboard->setText(text, mode);
}

}  // namespace

void Clipboard::SetText(const QString& text) {
    Put(text, QClipboard::Clipboard);
}

void Clipboard::SetSelection(const QString& text) {
    Put(text, QClipboard::Selection);
}

void Clipboard::SetTestHook(Hook hook) {
    TestHook() = std::move(hook);
}
