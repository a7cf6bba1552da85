#pragma once
// The welcome form, shown over the main form at the first start: where to begin and where to look
// when something does not work.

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

private:
    std::unique_ptr<Ui::Ryxinit> ui;
};

} // namespace kestal
