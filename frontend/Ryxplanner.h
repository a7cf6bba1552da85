#pragma once
// The planner window: when the sun or the moon stands on a summit seen from the main form's
// viewpoint. The target comes from the main form's peak list, the dates and the body from the
// window; the table lists every crossing of the skyline near the target, and a double click on a
// line draws that moment.

#include <QWidget>
#include <memory>
#include <vector>

#include "core/engine_state.h"
#include "engine/alignment.h"

namespace Ui {
class FormPlanner;
}

namespace kestal {

class TForm1;

class TFormPlanner : public QWidget {
    Q_OBJECT
public:
    explicit TFormPlanner(TForm1& form, QWidget* parent = nullptr);
    ~TFormPlanner() override;

    // Fills the target list from the main form's peak list.
    void FormShow();
    // 計算: plans for the chosen target, dates and body from the main form's viewpoint.
    void ButtonPlanClick();
    // A double click on a line of the table: draws that moment, facing the target.
    void TableEventsDblClick(int row);

    const AlignmentResult& Result() const { return result_; }
    // The picture file the last double click wrote; empty when none was written.
    const QString& LastPicture() const { return lastPicture_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowProblem(const QString& text);

    TForm1& form_;
    std::unique_ptr<Ui::FormPlanner> ui;
    Engine engine_; // the planner's own: the skyline's tiles and the moments' pictures
    std::vector<PeakPlace> peaks_;
    EngineParams params_; // the main form's slots the result was planned with
    AlignmentResult result_;
    QString lastPicture_;
};

} // namespace kestal
