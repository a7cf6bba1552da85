#pragma once
// A pair of small arrow buttons, upper and lower half, as beside the degree, minute and second edits.

#include <QWidget>

class QToolButton;

namespace kestal {

class SpinButton : public QWidget {
    Q_OBJECT
public:
    explicit SpinButton(QWidget* parent = nullptr);

    // The two halves; their object names are "UpButton" and "DownButton".
    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

signals:
    void upClicked();
    void downClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* up_;
    QToolButton* down_;
};

} // namespace kestal
