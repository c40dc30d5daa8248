#pragma once
// "Add Command": the batch converter's picker of the command to add to its
// command list. The chosen row is handed back by index.
#include <QDialog>
#include <QStringList>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

class TAddCommandForm : public QDialog {
    Q_OBJECT
public:
    explicit TAddCommandForm(QWidget* parent = nullptr);

    // The rows of the list as shown (each with two leading blanks).
    static const QStringList& CommandItems();

    QLabel* LabelCommand = nullptr;
    QListWidget* ListBoxCommand = nullptr;
    QPushButton* ButtonAdd = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QPushButton* ButtonHelp = nullptr;

    // The chosen row, -1 when none is selected.
    int ItemIndex() const;

    void ListBoxCommandClick();      // a change of the selection
    void ListBoxCommandDblClick();
    void ButtonAddClick();
    void ButtonHelpClick();

    // Opens a help topic; the help viewer unless replaced (tests).
    std::function<void(const QString& topic)> showHelp;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
};
