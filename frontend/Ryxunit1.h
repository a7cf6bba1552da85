#pragma once
// The main form: every setting of a picture, the drawing commands, the compass and the date page.

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "formats/peak_file.h"
#include "frontend/settings_file.h"

class QAction;
class QImage;
class QLineEdit;
class QMessageBox;
class QTimer;

namespace Ui {
class Form1;
}

namespace kestal {

class ConsoleWindow;
class HelpWindow;
class TAboutBox;
class TFormTrouble;
class TFormPicture;
class LivePreview;
class TFormMap;

// An open or save dialog as the form keeps it: its title, filter and the file name last chosen.
struct OpenDialog {
    QString title;
    QString filter;   // descriptions and patterns separated by vertical bars
    QString fileName; // full path, at most 79 characters
    QString initialDir;
    bool save = false; // a save dialog takes any name; an open dialog wants an existing file
};

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // The form drives the given engine, whose console becomes the form's console window unless the
    // engine already has one.
    explicit TForm1(Engine& engine, QWidget* parent = nullptr);
    ~TForm1() override;

    // Hemisphere and height reference.
    void Button6Click(); // the button 北緯: north or south latitude
    void Button7Click(); // the button 東経: east or west longitude
    void Button8Click(); // the button 海抜: height above sea level or above the ground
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
    // Menu items, each named after the item it serves.
    void nm1Click();    // 特殊設定をＯＮ
    void WGS841Click(); // datum WGS84
    void nv1Click();    // datum ﾍﾞｯｾﾙ(Tokyo)
    void I4Click();     // 終了時の設定を保存
    void tC1Click();    // 設定ファイルを自動作成
    void I5Click();     // 描画終了時に表示
    // Data source items.
    void F2Click();     // 自動認識
    void ln1Click();    // 250mメッシュ数値地図
    void N50bV1Click(); // 50mメッシュ数値地図
    void lnf3Click();   // USGS地形データ (the item USGSnf1)
    void lnf1Click();   // カシミールメッシュ (the item JV1)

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

    // Drawing. Each handler returns at once while the engine draws.
    // 描画実行 and the tool button 現在の設定で描画: the source checked in the menu.
    void DrawStartClick();
    // Draws with the source checked, each from the file of its own dialog.
    void Button1Click();
    // The tool button 50mﾒｯｼｭで描画 (and a double click on the 50 m file's box): the 50 m mesh.
    void Button10Click();
    // The tool button 250mﾒｯｼｭで描画: the 250 m mesh of the 250 m dialog's folder.
    void SpeedButton9Click();
    // The tool button USGSﾃﾞｰﾀで描画: the USGS file, asked for when none is chosen yet.
    void Button9Click();
    // Clears the option slots, lets fillSlots fill them and draws, the draw buttons off meanwhile.
    void DrawWithSlots(const std::function<void()>& fillSlots);
    // Draws the source option with the dialog's file as its reference name.
    void DrawFromFile(const OpenDialog& dialog, const char* sourceOption);
    bool EngineIdle() const;
    // Fills the option slots from the controls and draws; without draw the slots are only filled.
    void startdraw(bool draw = true);
    // The option slots a drawing of the form's settings would have (the source checked in the menu,
    // its file from its own dialog), the engine's own left as they were; false when a number box
    // holds no number or a drawing runs.
    bool FillParams(EngineParams& params);
    void RefreshDrawButtons(bool enable);
    void ShowSourceMap();
    void N5Click(); // 描画中止 and the tool button 描画中断
    void D1Click(); // the menu 描画 about to open
    void OpenWithShell(const QString& file);

    // Exit command (終了 and the tool button Kestalを終了): saves the start-up settings when asked to, then ends the
    // program.
    void Button3Click();
    // Reads a settings file into the form; false only when the file cannot be opened. A file whose
    // line 42 is "ON" draws at once and ends the program (see EndStatus).
    bool ReadSettings(const QString& fileName, bool applyGeometry);
    // Writes the settings file of the form's values (44 lines and the three check boxes after them,
    // CP932, CR LF); a file that cannot be written keeps its previous contents, the user is told,
    // and the result is false.
    bool WriteSettings(const QString& fileName);
    // The values WriteSettings writes, and their lines as UTF-8 text.
    RyxSettings Settings();
    std::vector<std::string> SettingsLines();
    // Load and save commands.
    void Button4Click(); // Ryx設定読込 and the tool button 以前に記録した設定を読む
    void Button5Click(); // Ryx設定保存 and the tool button 設定を保存する

    // Peak list (main_form_peaks.cpp): the list, the combo and the open command.
    void LoadPeakList(const QString& fileNames);
    void f1Click(); // みねかごデータ
    void ComboBox1Click();
    void ComboBox1Change(int index);
    // At start-up: the list the settings name (OpenDialog1); with none named and no default list in
    // the current folder, the sample terrain's own list when the program runs in the project folder.
    void LoadStartupPeakList();
    // The peak list's status under the form, whole, on as many lines as it needs.
    void ShowPeakListStatus();
    const PeakList& Peaks() const { return peakList_; }
    bool PeakComboFilled = false;

    // The trouble shooter, opened from the help menu.
    void gu1Click(); // トラブル発見
    TFormTrouble* FormTrouble = nullptr;

    // Start-up: the edits and labels take the scene combo's height, the labels widths in
    // proportion to it; then the form is shown.
    void FitControlsToFont();
    // Help: the contents, the topic of the picture settings, and a help context.
    void Button2Click(); // 目次
    void AUTODblClick();
    void ShowHelpContext(int context);
    HelpWindow* Help() const { return help_.get(); }
    void About1Click(); // バージョン情報
    void SetAboutBox(TAboutBox* about) { aboutBox_ = about; }

    // The program's end: the status it ends with (0 a picture was written by a drawing from a
    // settings file, 1 none), set once the end is decided.
    std::optional<int> EndStatus() const { return endStatus_; }
    void EndProgram(int status);
    void SetProgramEnder(std::function<void(int)> ender) { programEnder_ = std::move(ender); }
    // Problems are shown in a message box, or written to the error output when nobody is there
    // to read one (a drawing ordered by a settings file).
    void ReportProblem(const QString& text);
    bool Unattended() const { return unattended_; }
    // What the last drawing did not find of its terrain data, for the user; empty when it found all.
    QString DataFoundText() const;

    // The picture window (made on first use) and live aiming: a change of the direction, the
    // picture angle, the elevation or the eye's height redraws the live view off the interface
    // thread, reduced first.
    TFormPicture* PictureWindow();
    void ShowPicture();
    void AimChanged();
    // The options of a drawing of the form's values, without drawing.
    EngineParams PreviewParams();
    std::vector<PeakSight> VisiblePeaks(const DrawingSight& sight) const;
    // The map window (made on first use): the terrain around the viewpoint with the view's wedge;
    // a click there moves the viewpoint, a drag of the wedge turns the view.
    TFormMap* MapWindow();
    void RefreshMap();     // the terrain anew (the viewpoint or the data changed)
    void RefreshMapView(); // the wedge (the direction, the angle or the distance changed)
    // Puts the viewpoint at a place of the data's grid (decimal degrees).
    void MoveViewpoint(double latitude, double longitude);
    double MapRadius() const;
    static constexpr int kMapDots = 420;

signals:
    void livePictureShown(bool reduced);

public:
    // 1 peak list, 2 Kashmir mesh, 3 USGS DCW DEM, 4 settings to load, 5 50 m mesh, 6 250 m and
    // 1 km mesh; the settings save dialog.
    OpenDialog OpenDialog1, OpenDialog2, OpenDialog3, OpenDialog4, OpenDialog5, OpenDialog6, SaveDialog1;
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
    void ConnectPeakList();
    bool PeakListEvent(QObject* watched, QEvent* event);
    void SetSlot(int slot, const QString& text);
    // Reads an edit as a strict integer; shows the conversion error naming the text when it is not.
    std::optional<int> EditInteger(QLineEdit* edit);
    // The toolkit's message for a text that is no number of the kind named.
    void ShowConversionError(const QString& text, const char* kind = "整数");
    // Says why a drawing wrote no picture, with the engine's last lines.
    void ShowWhyNoPicture();
    // Says which data the last drawing did not find (nothing when it found all).
    void ShowDataFound();
    // Refuses a drawing whose number boxes hold anything but a number, naming the box; full-width
    // digits are turned into the digits the engine reads first.
    bool CheckNumberFields(bool tell = true);
    // Slot 18 and the engine's data folder for a reference file of any length.
    void SetReference(const QString& path);
    // After a drawing asked to name the peaks: says why they could not be named or listed.
    void ReportPeakNames();
    // One spin step of the degree (index 0), minute (1) or second (2) edit of a coordinate; false when
    // an edit held no integer.
    bool SpinUp(QLineEdit* const edits[3], int index);
    bool SpinDown(QLineEdit* const edits[3], int index);
    void PadZero(QLineEdit* edit);
    void CheckSourceItem(QAction* item);
    void ChooseSource(QAction* item, OpenDialog* dialog);
    bool RunDialog(OpenDialog& dialog);
    void FillSourceSlots(bool byOwnDialogs);

    // The drawing runs on this thread, and its console window delivers the waiting events while
    // the drawing's other threads draw the picture (see Engine::console): a handler that runs
    // meanwhile may set engine_.stopRequested, and touches nothing else of engine_ unless
    // EngineIdle() (or !engineRunning_) says that no drawing runs.
    Engine& engine_;
    std::unique_ptr<Ui::Form1> ui;
    std::unique_ptr<ConsoleWindow> console_;
    bool engineRunning_ = false;
    bool exitRequested_ = false;
    bool stoppedByUser_ = false;
    bool unattended_ = false;
    bool peakNamesFailed_ = false; // the last drawing wrote its picture without the peaks asked for
    std::optional<int> endStatus_;
    std::function<void(int)> programEnder_;
    std::unique_ptr<HelpWindow> help_;
    TAboutBox* aboutBox_ = nullptr;
    QMessageBox* noPictureBox_ = nullptr;
    QMessageBox* dataFoundBox_ = nullptr;
    std::unique_ptr<TFormPicture> picture_;
    std::unique_ptr<LivePreview> live_;
    std::unique_ptr<TFormMap> map_;
    QTimer* mapTimer_ = nullptr;
    int formHeightWithoutStatus_ = 0;
    QStringList forgottenFiles_; // data files chosen earlier that were no longer found
    QString orderingFile_;       // the settings file whose line 42 orders the drawing, as an absolute path
    int lastSourceCode_ = 3;     // data source code last written to a settings file
    std::function<void(Engine&)> engineRunner_;
    std::function<void(const QString&)> pictureOpener_;
    std::function<bool(OpenDialog&)> dialogRunner_;
    PeakList peakList_;
};

} // namespace kestal
