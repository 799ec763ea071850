#pragma once
// Reading the typed fields of the wizard pages and dialogs when a command runs: a field that
// fails its check shows the message, takes the focus with its text selected, and the command
// stops.

#include <QString>
#include <optional>

class QLineEdit;

// The field's whole number when it lies within [min, max]; otherwise the message
// "Please enter an integer." (not a number) or "Please enter an integer between min and max.".
std::optional<int> ReadIntegerField(QLineEdit* field, int min, int max);
// The field's text when it has at most `limit` characters; otherwise "Please enter no more
// than limit characters.".
std::optional<QString> ReadTextField(QLineEdit* field, int limit);
// "Please enter no more than limit characters." when `text` is longer than that; nothing
// otherwise. For fields that are not line edits, or that refuse in a way of their own.
std::optional<QString> TooLongMessage(const QString& text, int limit);
