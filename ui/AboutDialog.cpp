/*
 * Builds the About box: the icon on the left, and on the right the name with the version, in bold,
 * above a wrapped line saying what the program is for. The single OK button accepts the dialog.
 * The labels are created without a parent and are parented to the dialog once the layout is
 * installed on it.
 */
#include "ui/AboutDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/AppIcon.h"

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(tr("About Kestrova"));

    auto* icon = new QLabel;
    // The icon holds a 64-pixel image, so this pixmap is taken from it directly and not scaled.
    icon->setPixmap(KestrovaIcon().pixmap(64, 64));
    icon->setAlignment(Qt::AlignTop);

    const QString version = QApplication::applicationVersion();
    // With no application version set, the name is shown alone, without an empty "Version".
    auto* name =
        new QLabel(version.isEmpty() ? tr("Kestrova") : tr("Kestrova Version %1").arg(version));
    name->setObjectName(QStringLiteral("aboutName"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);

    auto* purpose =
        new QLabel(tr("Finds web domains that have lapsed but still carry inbound links and "
                      "search-engine presence, so that they can be registered again."));
    purpose->setWordWrap(true);

    auto* text = new QVBoxLayout;
    text->addWidget(name);
    text->addWidget(purpose);
    // The stretch keeps the name and the text at the top of the column when the icon is taller
    // than they are.
    text->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(12);
    top->addLayout(text, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    // A minimum width keeps the word-wrapped purpose text from being squeezed into a tall, narrow
    // column.
    setMinimumWidth(360);
}
