#include "ui/PageFields.h"

#include <QLineEdit>
#include <limits>

#include "ui/MessageBox.h"

namespace {

// An optional sign and decimal digits, blanks around them allowed; nothing when the text is
// not such a number or does not fit an int.
std::optional<int> ParseInteger(const QString& text) {
    const QString trimmed = text.trimmed();
    qsizetype at = 0;
    bool negative = false;
    if (at < trimmed.size() && (trimmed[at] == u'+' || trimmed[at] == u'-')) {
        negative = trimmed[at] == u'-';
        ++at;
    }
    if (at == trimmed.size()) {
        return std::nullopt;
    }
    long long value = 0;
    for (; at < trimmed.size(); ++at) {
        const QChar c = trimmed[at];
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (c.unicode() - u'0');
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1) {
            return std::nullopt;
        }
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

void Refuse(QLineEdit* field, const QString& message) {
    MessageBox::Show(field->window(), message, QMessageBox::Ok, QMessageBox::Warning);
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

}  // namespace

std::optional<int> ReadIntegerField(QLineEdit* field, int min, int max) {
    const std::optional<int> value = ParseInteger(field->text());
    if (!value) {
        Refuse(field, QStringLiteral("Please enter an integer."));
        return std::nullopt;
    }
    if (*value < min || *value > max) {
        Refuse(field,
               QStringLiteral("Please enter an integer between %1 and %2.").arg(min).arg(max));
        return std::nullopt;
    }
    return value;
}

std::optional<QString> ReadTextField(QLineEdit* field, int limit) {
    const QString text = field->text();
    if (text.toUcs4().size() > limit) {
        Refuse(field, QStringLiteral("Please enter no more than %1 characters.").arg(limit));
        return std::nullopt;
    }
    return text;
}
