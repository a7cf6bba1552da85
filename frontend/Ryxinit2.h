#pragma once
// The welcome form, shown over the main form at the first start: where to begin and where to look
// when something does not work.

#include <QKeyEvent>
#include <QWidget>
#include <memory>

namespace Ui {
class Ryxinit;
}

namespace kestal {

class TRyxinit : public QWidget {
    Q_OBJECT
public:
    explicit TRyxinit(QWidget* parent = nullptr);
    ~TRyxinit() override;

    void Button1Click();

protected:
    // Return, Enter and Escape close the form as its OK button does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<Ui::Ryxinit> ui;
};

} // namespace kestal
