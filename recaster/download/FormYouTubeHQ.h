#pragma once
// "Prefer YouTube high quality": the eight preference slots as rows that
// the user orders; Default and Best Available set a fixed order at once.
#include <QDialog>

#include "Qualities.h"

class QPushButton;
class QTreeWidget;

namespace rc {

class TFormYouTubeHQ : public QDialog {
    Q_OBJECT
public:
    // Works on `order` (the run-time slots): Default and Best Available
    // change it at once, OK stores the rows' order into it.
    TFormYouTubeHQ(TPreferenceOrder& order, QWidget* parent = nullptr);

    QTreeWidget* List() const { return list_; }

    void ButtonUpClick();
    void ButtonDownClick();
    void ButtonDefaultClick();
    void ButtonBestAvailableClick();
    void ButtonOKClick();

private:
    void Fill();
    void MoveSelected(int by);

    TPreferenceOrder& order_;
    QTreeWidget* list_ = nullptr;
};

}  // namespace rc
