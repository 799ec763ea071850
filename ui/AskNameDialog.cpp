/*
 * A small dialog for typing a name: the line edit's text is checked when OK is pressed, and the
 * static Ask runs the dialog modally and returns the text.
 */
#include "ui/AskNameDialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/PageFields.h"

AskNameDialog::AskNameDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Please enter name"));

    m_pName = new QLineEdit;
    m_pName->setObjectName(QStringLiteral("nameEdit"));
    m_pOk = new QPushButton(tr("OK"));
    m_pOk->setObjectName(QStringLiteral("okButton"));
    // As the default button, OK is pressed by Enter in the line edit, which goes through the
    // checking accept below.
    m_pOk->setDefault(true);
    connect(m_pOk, &QPushButton::clicked, this, &AskNameDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pName);
    layout->addWidget(m_pOk, 0, Qt::AlignHCenter);
}

void AskNameDialog::SetName(const QString& name) {
    m_pName->setText(name);
}

QString AskNameDialog::Name() const {
    return m_pName->text();
}

// When ReadTextField refuses the field, the dialog stays open with the text as typed, so the user
// can correct it.
void AskNameDialog::accept() {
    if (!ReadTextField(m_pName, kMaxName)) {
        return;
    }
    QDialog::accept();
}

// The dialog lives on the stack, so Name() is read before it is destroyed; Ask sets no starting
// text.
std::optional<QString> AskNameDialog::Ask(QWidget* parent) {
    AskNameDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.Name();
}
