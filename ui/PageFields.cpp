/*
 * Turns a line edit's text into a checked value through the shared checks, which take the text as
 * UTF-8 bytes and return a message when it fails. On failure, Refuse shows that message and puts
 * the user back in the field.
 */
#include "ui/PageFields.h"

#include <QLineEdit>

#include "base/FieldChecks.h"
#include "ui/MessageBox.h"

namespace {

// The box is parented to the field's top-level window. Focus and selection follow once the modal
// box closes, so the user can retype at once.
void Refuse(QLineEdit* field, const QString& message) {
    MessageBox::Show(field->window(), message, QMessageBox::Ok, QMessageBox::Warning);
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

}  // namespace

std::optional<int> ReadIntegerField(QLineEdit* field, int min, int max) {
    // Meaningful only when CheckInteger returns no message, since the check writes the number
    // through this out parameter.
    int value = 0;
    const QByteArray text = field->text().toUtf8();
    if (const auto message =
            CheckInteger(std::string_view(text.data(), text.size()), min, max, value)) {
        Refuse(field, QString::fromStdString(*message));
        return std::nullopt;
    }
    return value;
}

std::optional<QString> ReadTextField(QLineEdit* field, int limit) {
    const QString text = field->text();
    if (const auto message = TooLongMessage(text, limit)) {
        Refuse(field, *message);
        return std::nullopt;
    }
    return text;
}

std::optional<QString> TooLongMessage(const QString& text, int limit) {
    const QByteArray bytes = text.toUtf8();
    if (const auto message = CheckLength(std::string_view(bytes.data(), bytes.size()), limit)) {
        return QString::fromStdString(*message);
    }
    return std::nullopt;
}
