#pragma once
// The main form: every setting of a picture, the drawing commands, the compass and the date page.

#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "engine/engine_state.h"

class QAction;
class QImage;
class QLineEdit;

namespace Ui {
class Form1;
}

namespace kestal {

class ConsoleWindow;

// An open dialog as the form keeps it: its title, filter and the file name last chosen.
struct OpenDialog {
    QString title;
    QString filter;     // descriptions and patterns separated by vertical bars
    QString fileName;   // full path, at most 79 characters
    QString initialDir;
};

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // The form drives the given engine, whose console becomes the form's console window unless the
    // engine already has one.
    explicit TForm1(Engine& engine, QWidget* parent = nullptr);
    ~TForm1() override;

    // Hemisphere and height reference.
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void RefineButton();
    void Edit3Change();
    void Edit4Change();
    // The twelve spin button halves.
    void SpinButton1UpClick();
    void SpinButton1DownClick();
    void SpinButton2UpClick();
    void SpinButton2DownClick();
    void SpinButton3UpClick();
    void SpinButton3DownClick();
    void SpinButton4UpClick();
    void SpinButton4DownClick();
    void SpinButton5UpClick();
    void SpinButton5DownClick();
    void SpinButton6UpClick();
    void SpinButton6DownClick();
    // Scroll bar moved: the coupled edit follows.
    void ScrollBar1Change();
    void ScrollBar2Change();
    void ScrollBar3Change();
    void ScrollBar4Change();
    void ScrollBar5Change();
    void ScrollBar6Change();
    void ScrollBar7Change();
    // Edit left: the coupled scroll bar follows.
    void Edit2Change();
    void Edit6Change();
    void Edit7Change();
    void Edit10Change();
    void Edit11Change();
    void Edit12Change();
    void FULLCOLORChange();
    void AUTOChange();
    void nm1Click();
    void WGS841Click();
    void nv1Click();
    void I4Click();
    void tC1Click();
    void I5Click();
    // Data source items.
    void F2Click();
    void ln1Click();
    void N50bV1Click();
    void lnf3Click();
    void lnf1Click();

    // Compass and date page.
    void PaintBox1Paint(QImage& canvas);
    void PaintBox1Click();
    void Image0MouseMove(int x, int y);
    void RadioButton3Click();
    void RadioButton4Click();
    void RadioButton5Click();
    void RadioButton6Click();
    void datetimesh(bool enable);
    void ComboBox2Change();

    // Drawing.
    void DrawStartClick();
    void Button1Click();
    void Button10Click();
    void SpeedButton9Click();
    void Button9Click();
    void startdraw();
    void RefreshDrawButtons(bool enable);
    void ShowSourceMap();
    void N5Click();
    void D1Click();
    void OpenWithShell(const QString& file);

    // Exit command: saves the start-up settings when asked to, then ends the program.
    void Button3Click();
    // Writes the settings file of the form's values (44 lines, CP932, CR LF).
    void WriteSettings(const QString& fileName);

    // 1 peak list, 2 Kashmir mesh, 3 USGS DCW DEM, 5 50 m mesh, 6 250 m and 1 km mesh.
    OpenDialog OpenDialog1, OpenDialog2, OpenDialog3, OpenDialog5, OpenDialog6;
    std::int16_t LastMouseX = 0, LastMouseY = 0;

    // The folder the automatic source searches ("" the current folder, else ending in "/").
    QString automaticDataFolder;

    // Whether an engine call is on the stack.
    bool EngineRunning() const { return engineRunning_; }
    ConsoleWindow* Console() const { return console_.get(); }

    // What the form calls for the parts that lie outside it; tests put their own in place.
    void SetEngineRunner(std::function<void(Engine&)> runner) { engineRunner_ = std::move(runner); }
    void SetPictureOpener(std::function<void(const QString&)> opener) { pictureOpener_ = std::move(opener); }
    // Shows an open dialog; true when the user confirmed a file.
    void SetDialogRunner(std::function<bool(OpenDialog&)> runner) { dialogRunner_ = std::move(runner); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Connect();
    void SetSlot(int slot, const QString& text);
    // Reads an edit as a strict integer; shows the conversion error naming the text when it is not.
    std::optional<int> EditInteger(QLineEdit* edit);
    void ShowConversionError(const QString& text);
    // One spin step of the degree (index 0), minute (1) or second (2) edit of a coordinate; false when
    // an edit held no integer.
    bool SpinUp(QLineEdit* const edits[3], int index);
    bool SpinDown(QLineEdit* const edits[3], int index);
    void PadZero(QLineEdit* edit);
    void CheckSourceItem(QAction* item);
    void ChooseSource(QAction* item, OpenDialog* dialog);
    bool RunDialog(OpenDialog& dialog);
    void FillSourceSlots(bool byOwnDialogs);

    Engine& engine_;
    std::unique_ptr<Ui::Form1> ui;
    std::unique_ptr<ConsoleWindow> console_;
    bool engineRunning_ = false;
    bool exitRequested_ = false;
    int lastSourceCode_ = 3; // data source code last written to a settings file
    std::function<void(Engine&)> engineRunner_;
    std::function<void(const QString&)> pictureOpener_;
    std::function<bool(OpenDialog&)> dialogRunner_;
};

} // namespace kestal
