#pragma once
// The About box: the program's name, version and authors on a raised panel. A click on the panel
// or its texts gives the box a new light colour; a click on the box, the name button or the
// contact line closes it.

#include <QDialog>
#include <memory>

namespace Ui {
class AboutBox;
}

namespace kestal {

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    ~TAboutBox() override;

    void OKButtonClick();
    void ProgramIconClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Colour(const QColor& colour);

    std::unique_ptr<Ui::AboutBox> ui;
};

} // namespace kestal
