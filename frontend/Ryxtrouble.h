#pragma once
// The trouble shooter: whether the machine and the configured data are fit for drawing, shown by
// indicators in five panels and explained line by line in a memo (diagnosis), or the raw figures
// of the machine (system information).

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/system_figures.h"

class QRadioButton;

namespace Ui {
class FormTrouble;
}

namespace kestal {

class TFormTrouble : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormTrouble(QWidget* parent = nullptr);
    ~TFormTrouble() override;

    void FormActivate();
    void Diag1Click();
    void Info1Click();
    void BitBtn1Click();
    void RadioButton1Click();
    // The checks in their order: settings and data files, versions, processor, coprocessor,
    // memory, drive, and "NO DATA!".
    void RunTroubleChecks();
    void CheckSettingsAndData();
    void CheckMemory(const SystemFigures& figures);
    void CheckDrive(const SystemFigures& figures);

    bool SystemInfoMode = false;
    static constexpr int kMemoLines = 14;
    QString MemoLine(int line) const { return lines_.value(line); }

    // Where the machine's figures come from; tests supply their own.
    void SetFiguresSource(std::function<SystemFigures()> source) { figuresSource_ = std::move(source); }

protected:
    bool event(QEvent* event) override;

private:
    void Light(QRadioButton* indicator);
    void SetLine(int line, const QString& text);
    // Writes a diagnosis line; nothing in system-information mode.
    void Diagnose(int line, const QString& text);
    void Inform(int line, const QString& text);

    std::unique_ptr<Ui::FormTrouble> ui;
    QStringList lines_;
    std::function<SystemFigures()> figuresSource_;
};

} // namespace kestal
