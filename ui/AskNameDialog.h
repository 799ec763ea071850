#pragma once
// "Please enter name": one line of at most 20 characters and an OK button. Escape and the
// close box cancel.

#include <QDialog>
#include <QString>
#include <optional>

class QLineEdit;
class QPushButton;

class AskNameDialog : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kMaxName = 20;

    explicit AskNameDialog(QWidget* parent = nullptr);

    void SetName(const QString& name);
    QString Name() const;

    // A name longer than the limit shows its message and keeps the dialog open.
    void accept() override;

    // Shows the dialog; the name after OK, nothing after a cancel.
    static std::optional<QString> Ask(QWidget* parent);

  private:
    QLineEdit* m_pName = nullptr;
    QPushButton* m_pOk = nullptr;
};
