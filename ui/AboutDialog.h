#pragma once
// Help > About Kestrova: the program's icon, name, version and what it is for.

#include <QDialog>

class AboutDialog : public QDialog {
    Q_OBJECT

  public:
    explicit AboutDialog(QWidget* parent = nullptr);
};
