#include "ui/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

// UI thread only, like the clipboard itself.
Clipboard::Hook& TestHook() {
    static Clipboard::Hook hook;
    return hook;
}

}  // namespace

void Clipboard::SetText(const QString& text) {
    if (const Hook& hook = TestHook()) {
        hook(text);
        return;
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(text, QClipboard::Clipboard);
    }
}

void Clipboard::SetTestHook(Hook hook) {
    TestHook() = std::move(hook);
}
