// ConfirmationBox: the question asked before something is deleted. Its texts wrap at one readable
// width, whatever their length, and the button that deletes reads in red.
#pragma once

#include <QMessageBox>

class QPushButton;

class ConfirmationBox : public QMessageBox {
    Q_OBJECT

public:
    // The width both texts wrap at.
    static constexpr int textWidth = 380;

    explicit ConfirmationBox(QWidget *parent = nullptr);

    // Adds the button that deletes: the destructive role, its title in red.
    QPushButton *addDestructiveButton(const QString &title);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Wraps the texts at textWidth and fits the box around them.
    void fitTexts();
    void paintDestructive();

    QPushButton *m_destructive = nullptr;
};
