/*
 * Runs the main form, which turns its edits, bars, menus and buttons into numbered option slots
 * for the engine and shows what comes back. A draw command first passes EngineIdle, then
 * DrawWithSlots clears the slots, lets a source fill slots 18 and 19, and calls startdraw for the
 * others and the run itself. The same slot filling, with drawing switched off and the engine's
 * parameters put back afterwards, feeds the live view and the map. The engine runs on the caller's
 * stack while events still arrive, so stopRequested, engineRunning_ and exitRequested_ decide what
 * a click may do meanwhile.
 */
#include "frontend/Ryxunit1.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/numbers.h"
#include "core/scene_snow_lines.h"
#include "engine/engine_params.h"
#include "engine/peak_marking.h"
#include "engine/run_engine.h"
#include "engine/terrain_map.h"
#include "formats/usgs_dcw.h"
#include "frontend/Ryxabout.h"
#include "frontend/compass.h"
#include "frontend/compass_box.h"
#include "frontend/console_window.h"
#include "frontend/help_window.h"
#include "frontend/live_preview.h"
#include "frontend/map_window.h"
#include "frontend/number_text.h"
#include "frontend/picture_window.h"
#include "frontend/region_maps.h"
#include "frontend/settings_file.h"
#include "frontend/spin_button.h"
#include "frontend/system_error_text.h"
#include "frontend/tool_icons.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "render/peak_sight.h"
#include "ui_Ryxunit1.h"

namespace kestal {

namespace {

// The scenes of the scene box whose snow line is not the automatic scene's; any other scene name
// has the automatic scene's.
struct SceneSnowLine {
    const char* scene;
    SceneKind kind;
};
constexpr SceneSnowLine kSceneSnowLines[] = {
    {"SNOW", SceneKind::Snow},     {"SPRING", SceneKind::Spring}, {"WINTER", SceneKind::Winter},
    {"CANYON", SceneKind::Canyon}, {"MARS", SceneKind::Mars},     {"AERO", SceneKind::Aero},
    {"PHOTO", SceneKind::Photo},   {"SUMMER", SceneKind::Summer},
};

// Days of each month for the month combo; February always has 28.
constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// One step beyond the half circle stands for the whole circle: bar position 1800 is 180.0 degrees,
// position 1801 is shown as 360.0, and there is nothing between the two.
constexpr int kAngleMaximum = 1801;  // tenths of a degree: the full circle
constexpr int kHalfCircle = 1800;    // tenths of a degree
constexpr int kDialogNameBytes = 79; // a dialog's file name

// Qt's filter form of "description|pattern|description|pattern"; patterns match upper and lower
// case, since data copied to this system may be either.
QString QtFilter(const QString& filter) {
    // Works through the parts in pairs; a last part without a partner is dropped. "50m|*.MEM"
    // becomes "50m (*.MEM *.mem)", and several patterns joined by semicolons are parted by spaces,
    // as Qt expects them.
    const QStringList parts = filter.split('|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& pattern = parts[i + 1];
        QString patterns = QString(pattern).replace(';', ' ');
        if (pattern.toLower() != pattern) patterns += ' ' + QString(pattern.toLower()).replace(';', ' ');
        if (pattern.toUpper() != pattern) patterns += ' ' + QString(pattern.toUpper()).replace(';', ' ');
        entries << QString("%1 (%2)").arg(parts[i], patterns);
    }
    return entries.join(";;");
}

// The limit is counted in cp932 bytes, where a kanji takes two, and not in characters.
QString CutName(const QString& name) {
    return QString::fromStdString(CutToCp932Bytes(name.toStdString(), kDialogNameBytes));
}

} // namespace

TForm1::TForm1(Engine& engine, QWidget* parent)
    : QMainWindow(parent), engine_(engine), ui(std::make_unique<Ui::Form1>()),
      console_(std::make_unique<ConsoleWindow>()) {
    ui->setupUi(this);
    // The form keeps its design size: every control has its place, and there is nothing to fill.
    setFixedSize(size());
    // A console the caller has already set is respected. The destructor makes the same comparison,
    // so that it takes back only the console this form has lent.
    if (engine_.console == nullptr) engine_.console = console_.get();
    // The picture window reads the dots of each drawing.
    engine_.keepSight = true;

    // The engine call, the picture viewer and the file dialog are kept as function objects, so the
    // code below reaches them through these members alone and another callable can take their
    // place.
    engineRunner_ = [](Engine& e) { RunEngine(e); };
    pictureOpener_ = [](const QString& file) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    };
    // The dialog's record changes only when a file was accepted. False means the user closed it,
    // and callers then leave their own state as it was.
    dialogRunner_ = [this](OpenDialog& dialog) {
        QFileDialog box(this, dialog.title, dialog.initialDir, QtFilter(dialog.filter));
        // Qt's own dialog, which speaks the program's language whatever the desktop's is.
        box.setOption(QFileDialog::DontUseNativeDialog, true);
        box.setFileMode(dialog.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        box.setAcceptMode(dialog.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // For opening, the dialog must not offer to rename or delete files.
        if (!dialog.save) box.setOption(QFileDialog::ReadOnly, true);
        if (!dialog.fileName.isEmpty()) box.selectFile(dialog.fileName);
        if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return false;
        dialog.fileName = QDir::toNativeSeparators(box.selectedFiles().first());
        return true;
    };

    OpenDialog5 = {"50mﾒｯｼｭ数値地図(一つのﾌｧｲﾙを指定すればすべて認識されます)", "50mメッシュ数値地図|*.MEM", {}, {}};
    OpenDialog6 = {"250mﾒｯｼｭ数値地図(一つのﾌｧｲﾙを指定すればすべて認識されます)",
                   "250mメッシュ数値地図|*.SEM|1kmメッシュ数値地図|*.TEM",
                   {},
                   {}};
    OpenDialog3 = {"USGS DCWDEMの指定",
                   "USGS DCWDEM(Japan]|jn_dem.bil|USGS DCWDEM[Haiti]|haiti.bil|USGS DCWDEM[Madagascal]|madagas.bil|"
                   "DCWDEM[Alps]|alps.bil",
                   {},
                   {}};
    OpenDialog2 = {"カシミールメッシュの指定", "カシミールデータ(*.msh)|*.msh", {}, {}};
    const QString settingsFilter = "Ryx設定ファイル(*.rxd)|*.rxd|Ryx初期化ファイル(kestal.ini)|kestal.ini";
    OpenDialog4 = {"Ryx設定ファイルの読込", settingsFilter, {}, {}};
    SaveDialog1 = {"Ryx設定ファイルの保存", settingsFilter, {}, {}, true};

    ui->lnfw1->menuAction()->setVisible(false);
    // One size serves all four maps, since ShowSourceMap shows them in turn.
    const QSize mapSize = ui->Image5->size();
    ui->Image0->setPixmap(QPixmap::fromImage(PaintRegionMap(RegionMap::Alps, mapSize)));
    ui->Image4->setPixmap(QPixmap::fromImage(PaintRegionMap(RegionMap::Hispaniola, mapSize)));
    ui->Image5->setPixmap(QPixmap::fromImage(PaintRegionMap(RegionMap::Japan, mapSize)));
    ui->Image6->setPixmap(QPixmap::fromImage(PaintRegionMap(RegionMap::Madagascar, mapSize)));
    for (QLabel* map : {ui->Image0, ui->Image4, ui->Image5, ui->Image6}) {
        // Without tracking, Qt reports mouse moves only while a button is held, and the last mouse
        // position would lag behind the pointer.
        map->setMouseTracking(true);
        map->installEventFilter(this);
    }
    ui->Edit1->installEventFilter(this);
    for (QLineEdit* edit : {ui->Edit2, ui->Edit6, ui->Edit7, ui->Edit10, ui->Edit11, ui->Edit12})
        edit->installEventFilter(this);
    ui->AUTO->lineEdit()->installEventFilter(this);
    ui->FULLCOLOR->lineEdit()->installEventFilter(this);
    // The natural scene's caption in the scene list.
    ui->AUTO->setItemData(ui->AUTO->findText("NATURAL"), QString("自然な眺め（写真のような光と空気）"),
                          Qt::ToolTipRole);

    const std::pair<QToolButton*, ToolGlyph> glyphs[] = {
        {ui->SpeedButton4, ToolGlyph::Open},    {ui->SpeedButton3, ToolGlyph::Peaks},
        {ui->SpeedButton5, ToolGlyph::Save},    {ui->SpeedButton8, ToolGlyph::Mesh50},
        {ui->SpeedButton9, ToolGlyph::Mesh250}, {ui->SpeedButton7, ToolGlyph::Usgs},
        {ui->SpeedButton1, ToolGlyph::Draw},    {ui->SpeedButton6, ToolGlyph::Stop},
        {ui->SpeedButton2, ToolGlyph::Exit}};
    for (const auto& [button, glyph] : glyphs) button->setIcon(ToolIcon(glyph));
    ui->Calendar1->setSelectedDate(QDate::currentDate());
    ui->PaintBox1->setPaintHandler([this](QImage& canvas) { PaintBox1Paint(canvas); });
    // No data file is chosen yet: the buttons that draw one stay off until one is.
    RefreshDrawButtons(true);
    // The design keeps the date controls enabled although no date is chosen; the settings reader
    // brings them into line.
    Connect();
}

TForm1::~TForm1() {
    // The live view goes first, while the picture window and the peak list that its handler reads
    // still exist.
    live_.reset();
    // The engine was created elsewhere and may outlive the form; left alone, its pointer would
    // lead to a console that is destroyed with the form.
    if (engine_.console == console_.get()) engine_.console = nullptr;
}

// Meant to run once, from the constructor. A second call would bind every handler twice, and those
// that flip a state, such as Button6Click or I4Click, would undo themselves at each click.
void TForm1::Connect() {
    connect(ui->Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    connect(ui->Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
    connect(ui->Button8, &QPushButton::clicked, this, &TForm1::Button8Click);
    connect(ui->Edit3, &QLineEdit::textChanged, this, &TForm1::Edit3Change);
    for (QLineEdit* edit : {ui->Edit4, ui->Edit17, ui->Edit18, ui->Edit19, ui->Edit20})
        connect(edit, &QLineEdit::textChanged, this, &TForm1::Edit4Change);

    connect(ui->SpinButton1, &SpinButton::upClicked, this, &TForm1::SpinButton1UpClick);
    connect(ui->SpinButton1, &SpinButton::downClicked, this, &TForm1::SpinButton1DownClick);
    connect(ui->SpinButton2, &SpinButton::upClicked, this, &TForm1::SpinButton2UpClick);
    connect(ui->SpinButton2, &SpinButton::downClicked, this, &TForm1::SpinButton2DownClick);
    connect(ui->SpinButton3, &SpinButton::upClicked, this, &TForm1::SpinButton3UpClick);
    connect(ui->SpinButton3, &SpinButton::downClicked, this, &TForm1::SpinButton3DownClick);
    connect(ui->SpinButton4, &SpinButton::upClicked, this, &TForm1::SpinButton4UpClick);
    connect(ui->SpinButton4, &SpinButton::downClicked, this, &TForm1::SpinButton4DownClick);
    connect(ui->SpinButton5, &SpinButton::upClicked, this, &TForm1::SpinButton5UpClick);
    connect(ui->SpinButton5, &SpinButton::downClicked, this, &TForm1::SpinButton5DownClick);
    connect(ui->SpinButton6, &SpinButton::upClicked, this, &TForm1::SpinButton6UpClick);
    connect(ui->SpinButton6, &SpinButton::downClicked, this, &TForm1::SpinButton6DownClick);

    // These come before AimChanged and RefreshMapView are bound to the same bars. Qt calls slots
    // in the order of connection, so the edits already show the new value when the live view and
    // the map read them.
    connect(ui->ScrollBar1, &QScrollBar::valueChanged, this, &TForm1::ScrollBar1Change);
    connect(ui->ScrollBar2, &QScrollBar::valueChanged, this, &TForm1::ScrollBar2Change);
    connect(ui->ScrollBar3, &QScrollBar::valueChanged, this, &TForm1::ScrollBar3Change);
    connect(ui->ScrollBar4, &QScrollBar::valueChanged, this, &TForm1::ScrollBar4Change);
    connect(ui->ScrollBar5, &QScrollBar::valueChanged, this, &TForm1::ScrollBar5Change);
    connect(ui->ScrollBar6, &QScrollBar::valueChanged, this, &TForm1::ScrollBar6Change);
    connect(ui->ScrollBar7, &QScrollBar::valueChanged, this, &TForm1::ScrollBar7Change);
    // Return in a coupled edit applies it as leaving the edit does.
    connect(ui->Edit2, &QLineEdit::returnPressed, this, &TForm1::Edit2Change);
    connect(ui->Edit6, &QLineEdit::returnPressed, this, &TForm1::Edit6Change);
    connect(ui->Edit7, &QLineEdit::returnPressed, this, &TForm1::Edit7Change);
    connect(ui->Edit10, &QLineEdit::returnPressed, this, &TForm1::Edit10Change);
    connect(ui->Edit11, &QLineEdit::returnPressed, this, &TForm1::Edit11Change);
    connect(ui->Edit12, &QLineEdit::returnPressed, this, &TForm1::Edit12Change);

    // Only the user's choices run the combo handlers; the program's own settings do not.
    connect(ui->FULLCOLOR, &QComboBox::textActivated, this, &TForm1::FULLCOLORChange);
    connect(ui->FULLCOLOR->lineEdit(), &QLineEdit::textEdited, this, &TForm1::FULLCOLORChange);
    connect(ui->AUTO, &QComboBox::textActivated, this, &TForm1::AUTOChange);
    connect(ui->AUTO->lineEdit(), &QLineEdit::textEdited, this, &TForm1::AUTOChange);
    connect(ui->ComboBox2, &QComboBox::textActivated, this, &TForm1::ComboBox2Change);
    connect(ui->ComboBox2->lineEdit(), &QLineEdit::textEdited, this, &TForm1::ComboBox2Change);

    // Menu items keep their check marks as their handlers set them.
    auto bindItem = [this](QAction* item, void (TForm1::*handler)()) {
        // Qt flips a checkable item before it sends triggered. The flip is undone here, so the
        // handler meets the state from before the click: for an unchecked nm1, nm1Click reads
        // "off" and switches it on itself.
        connect(item, &QAction::triggered, this, [this, item, handler] {
            if (item->isCheckable()) item->setChecked(!item->isChecked());
            (this->*handler)();
        });
    };
    bindItem(ui->nm1, &TForm1::nm1Click);
    bindItem(ui->WGS841, &TForm1::WGS841Click);
    bindItem(ui->nv1, &TForm1::nv1Click);
    bindItem(ui->I4, &TForm1::I4Click);
    bindItem(ui->tC1, &TForm1::tC1Click);
    bindItem(ui->I5, &TForm1::I5Click);
    bindItem(ui->F2, &TForm1::F2Click);
    bindItem(ui->ln1, &TForm1::ln1Click);
    bindItem(ui->N50bV1, &TForm1::N50bV1Click);
    bindItem(ui->USGSnf1, &TForm1::lnf3Click);
    bindItem(ui->JV1, &TForm1::lnf1Click);
    bindItem(ui->I2, &TForm1::DrawStartClick);
    bindItem(ui->N5, &TForm1::N5Click);
    bindItem(ui->I3, &TForm1::Button3Click);
    bindItem(ui->I1, &TForm1::Button4Click);
    bindItem(ui->N1, &TForm1::Button5Click);
    bindItem(ui->C1, &TForm1::Button2Click);
    bindItem(ui->oWA1, &TForm1::About1Click);
    connect(ui->D1, &QMenu::aboutToShow, this, &TForm1::D1Click);

    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TForm1::DrawStartClick);
    connect(ui->SpeedButton7, &QToolButton::clicked, this, &TForm1::Button9Click);
    connect(ui->SpeedButton8, &QToolButton::clicked, this, &TForm1::Button10Click);
    connect(ui->SpeedButton9, &QToolButton::clicked, this, &TForm1::SpeedButton9Click);
    connect(ui->SpeedButton6, &QToolButton::clicked, this, &TForm1::N5Click);
    connect(ui->SpeedButton2, &QToolButton::clicked, this, &TForm1::Button3Click);
    connect(ui->SpeedButton4, &QToolButton::clicked, this, &TForm1::Button4Click);
    connect(ui->SpeedButton5, &QToolButton::clicked, this, &TForm1::Button5Click);
    // Closing the console window during a drawing stops it; otherwise the next line would open
    // the window again.
    connect(console_.get(), &ConsoleWindow::closedByUser, this, [this] {
        // Closing the console window while nothing is drawn must not touch the draw commands,
        // hence the test.
        if (engineRunning_) N5Click();
    });
    // F1 asks for the help of the control that has the focus: the peak list, the height, or the
    // form as a whole.
    auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(helpKey, &QShortcut::activated, this, [this] {
        const QWidget* focus = QApplication::focusWidget();
        // The focus usually lies in the combo's inner line edit and not in the combo itself, so
        // its descendants are counted as well.
        const bool inPeakList = focus != nullptr && (focus == ui->ComboBox1 || ui->ComboBox1->isAncestorOf(focus));
        ShowHelpContext(inPeakList ? 2 : focus == ui->Edit5 ? 1 : 3);
    });

    // The click signal is answered from the last recorded mouse position, so the compass reports
    // its moves to Image0MouseMove too.
    connect(ui->PaintBox1, &CompassBox::clicked, this, &TForm1::PaintBox1Click);
    connect(ui->PaintBox1, &CompassBox::doubleClicked, ui->PaintBox1, qOverload<>(&QWidget::update));
    connect(ui->PaintBox1, &CompassBox::mouseMoved, this, [this](QPoint p) { Image0MouseMove(p.x(), p.y()); });

    // Bound to toggled instead of clicked, so that a choice made by the program, as in
    // FULLCOLORChange, also brings the date controls into line.
    connect(ui->RadioButton3, &QRadioButton::toggled, this, [this](bool on) {
        if (on) RadioButton3Click();
    });
    connect(ui->RadioButton4, &QRadioButton::toggled, this, [this](bool on) {
        if (on) RadioButton4Click();
    });
    connect(ui->RadioButton5, &QRadioButton::toggled, this, [this](bool on) {
        if (on) RadioButton5Click();
    });
    connect(ui->RadioButton6, &QRadioButton::toggled, this, [this](bool on) {
        if (on) RadioButton6Click();
    });

    ConnectPeakList();

    // Aiming: the direction, the picture angle, the elevation and the eye's height redraw the
    // live view at once.
    for (QScrollBar* bar : {ui->ScrollBar4, ui->ScrollBar5, ui->ScrollBar6})
        connect(bar, &QScrollBar::valueChanged, this, &TForm1::AimChanged);
    connect(ui->Edit5, &QLineEdit::textChanged, this, &TForm1::AimChanged);
    auto* pictureItem = new QAction("描画結果ウィンドウ(&V)", this);
    pictureItem->setObjectName("PictureWindowItem");
    pictureItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    ui->D1->addSeparator();
    ui->D1->addAction(pictureItem);
    connect(pictureItem, &QAction::triggered, this, [this] {
        TFormPicture* window = PictureWindow();
        window->show();
        window->raise();
        // Comes after show, because AimChanged does nothing while the window is hidden. The map
        // item calls RefreshMap last for the same reason.
        AimChanged();
    });
    auto* mapItem = new QAction("地図(&M)", this);
    mapItem->setObjectName("MapWindowItem");
    mapItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    ui->D1->addAction(mapItem);
    connect(mapItem, &QAction::triggered, this, [this] {
        TFormMap* window = MapWindow();
        window->show();
        window->raise();
        RefreshMap();
    });
    // The map follows the viewpoint (its terrain drawn anew once the typing pauses) and the view.
    mapTimer_ = new QTimer(this);
    mapTimer_->setSingleShot(true);
    // Every start of a running timer begins the 300 ms anew, so typing five digits quickly costs
    // one terrain map and not five.
    mapTimer_->setInterval(300);
    connect(mapTimer_, &QTimer::timeout, this, &TForm1::RefreshMap);
    for (QLineEdit* edit : {ui->Edit3, ui->Edit4, ui->Edit17, ui->Edit18, ui->Edit19, ui->Edit20})
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (map_ && map_->isVisible()) mapTimer_->start();
        });
    for (QScrollBar* bar : {ui->ScrollBar3, ui->ScrollBar5, ui->ScrollBar6})
        connect(bar, &QScrollBar::valueChanged, this, &TForm1::RefreshMapView);
}

// A return of true swallows the event, so the peak list is asked first and may keep keys or clicks
// from the edits. Mouse moves over the maps and lost focus are only noted here and then travel on,
// since the widgets still need them.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (PeakListEvent(watched, event)) return true;
    if (watched == ui->Edit1 && event->type() == QEvent::MouseButtonDblClick) {
        Button10Click();
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == ui->AUTO->lineEdit() || watched == ui->FULLCOLOR->lineEdit() || watched == ui->Edit10)) {
        AUTODblClick();
        return true;
    }
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress) {
        for (QLabel* map : {ui->Image0, ui->Image4, ui->Image5, ui->Image6}) {
            if (watched == map) {
                const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
                Image0MouseMove(p.x(), p.y());
            }
        }
    }
    if (event->type() == QEvent::FocusOut) {
        // Leaving an edit carries its text to the bar it is coupled with; until then the typed
        // number is not in the bar.
        if (watched == ui->Edit2) Edit2Change();
        else if (watched == ui->Edit6) Edit6Change();
        else if (watched == ui->Edit7) Edit7Change();
        else if (watched == ui->Edit10) Edit10Change();
        else if (watched == ui->Edit11) Edit11Change();
        else if (watched == ui->Edit12) Edit12Change();
    }
    return QMainWindow::eventFilter(watched, event);
}

// Closing the window is the same as the exit command. The window goes at once, while a running
// drawing is first asked to stop and the program ends when the engine has returned.
void TForm1::closeEvent(QCloseEvent* event) {
    Button3Click();
    event->accept();
}

// ---------------------------------------------------------------------------------------------
// Hemisphere, height reference and typed sign

void TForm1::Button6Click() {
    // The caption is itself the stored state: startdraw and MoveViewpoint compare it with these
    // very words. Changing a caption here means changing it in every comparison; the same holds
    // for the two buttons below.
    if (ui->Button6->text() == "北緯") {
        ui->Button6->setText("南緯");
        ui->Button6->setToolTip("South");
    } else {
        ui->Button6->setText("北緯");
        ui->Button6->setToolTip("North");
    }
}

void TForm1::Button7Click() {
    if (ui->Button7->text() == "東経") {
        ui->Button7->setText("西経");
        ui->Button7->setToolTip("West");
    } else {
        ui->Button7->setText("東経");
        ui->Button7->setToolTip("East");
    }
}

void TForm1::Button8Click() {
    if (ui->Button8->text() == "海抜") {
        ui->Button8->setText("地上");
        ui->Button8->setToolTip("above the ground");
    } else {
        ui->Button8->setText("海抜");
        ui->Button8->setToolTip("above the sea level");
    }
}

// Brings the tool tips back into agreement with the captions after these were set by other means
// than a click. Any caption but the expected one counts as the other choice.
void TForm1::RefineButton() {
    ui->Button6->setToolTip(ui->Button6->text() == "北緯" ? "North" : "South");
    ui->Button7->setToolTip(ui->Button7->text() == "東経" ? "East" : "West");
    ui->Button8->setToolTip(ui->Button8->text() == "海抜" ? "above the sea level" : "above the ground");
}

// A typed minus sign chooses the southern side and is replaced by a blank: "-35" turns into " 35".
// The new text calls this handler again, but it no longer starts with a minus, so the second call
// changes nothing.
void TForm1::Edit3Change() {
    const QString text = ui->Edit3->text();
    if (text.startsWith('-')) {
        ui->Button6->setText("南緯");
        ui->Edit3->setText(' ' + text.mid(1));
    }
}

// The minute and second edits are connected here as well, yet only the sign of the degrees is
// looked at.
void TForm1::Edit4Change() {
    const QString text = ui->Edit4->text();
    if (text.startsWith('-')) {
        ui->Button7->setText("西経");
        ui->Edit4->setText(' ' + text.mid(1));
    }
}

// ---------------------------------------------------------------------------------------------
// Spin buttons

void TForm1::ShowConversionError(const QString& text, const char* kind) {
    const QString message = QString("'%1' は正しい%2の値ではありません").arg(text, QString::fromUtf8(kind));
    // An unattended run has nobody to close a message box and would wait for ever, so the text
    // goes to the error stream.
    if (unattended_) std::fprintf(stderr, "kestal: %s\n", message.toLocal8Bit().constData());
    else QMessageBox::critical(this, "Kestal", message);
}

// Having told the user, it hands back an empty value, so callers just give up without a message of
// their own.
std::optional<int> TForm1::EditInteger(QLineEdit* edit) {
    const std::optional<int> value = StrictInteger(edit->text());
    if (!value) ShowConversionError(edit->text());
    return value;
}

// Adds one and carries to the left, with degrees, minutes and seconds at index 0, 1 and 2. From
// 35, 59, 59 a step at index 2 makes the seconds 0, calls itself for the minutes, which also
// become 0, and then for the degrees, which become 36.
bool TForm1::SpinUp(QLineEdit* const edits[3], int index) {
    const std::optional<int> read = EditInteger(edits[index]);
    if (!read) return false;
    int value = *read + 1;
    if (index == 0) {
        if (value == 91) value = 90;
    } else if (value == 60) {
        value = 0;
        // The carry runs before this edit is written. If an edit further left holds no number, the
        // call returns false and nothing has been changed, so a half-carried angle cannot appear.
        if (!SpinUp(edits, index - 1)) return false;
    }
    edits[index]->setText(QString::number(value));
    return true;
}

// The mirror of SpinUp, borrowing where that carries: 36, 0, 0 with a step at index 2 becomes 35,
// 59, 59. Here too the borrow comes before the writing.
bool TForm1::SpinDown(QLineEdit* const edits[3], int index) {
    const std::optional<int> read = EditInteger(edits[index]);
    if (!read) return false;
    int value = *read - 1;
    if (index == 0) {
        if (value == -1) value = 0;
    } else if (value == -1) {
        value = 59;
        if (!SpinDown(edits, index - 1)) return false;
    }
    edits[index]->setText(QString::number(value));
    return true;
}

// The order of the three edits is what SpinUp and SpinDown rely on for carrying, and the index
// passed to them picks the edit the pressed button belongs to.
#define KESTAL_LATITUDE_EDITS QLineEdit* const latitude[3] = {ui->Edit3, ui->Edit17, ui->Edit18}
#define KESTAL_LONGITUDE_EDITS QLineEdit* const longitude[3] = {ui->Edit4, ui->Edit19, ui->Edit20}
void TForm1::SpinButton1UpClick() {
    KESTAL_LATITUDE_EDITS;
    SpinUp(latitude, 0);
}
void TForm1::SpinButton1DownClick() {
    KESTAL_LATITUDE_EDITS;
    SpinDown(latitude, 0);
}
void TForm1::SpinButton2UpClick() {
    KESTAL_LATITUDE_EDITS;
    SpinUp(latitude, 1);
}
void TForm1::SpinButton2DownClick() {
    KESTAL_LATITUDE_EDITS;
    SpinDown(latitude, 1);
}
void TForm1::SpinButton3UpClick() {
    KESTAL_LATITUDE_EDITS;
    SpinUp(latitude, 2);
}
void TForm1::SpinButton3DownClick() {
    KESTAL_LATITUDE_EDITS;
    SpinDown(latitude, 2);
}
void TForm1::SpinButton4UpClick() {
    KESTAL_LONGITUDE_EDITS;
    SpinUp(longitude, 0);
}
void TForm1::SpinButton4DownClick() {
    KESTAL_LONGITUDE_EDITS;
    SpinDown(longitude, 0);
}
void TForm1::SpinButton5UpClick() {
    KESTAL_LONGITUDE_EDITS;
    SpinUp(longitude, 1);
}
void TForm1::SpinButton5DownClick() {
    KESTAL_LONGITUDE_EDITS;
    SpinDown(longitude, 1);
}
void TForm1::SpinButton6UpClick() {
    KESTAL_LONGITUDE_EDITS;
    SpinUp(longitude, 2);
}
void TForm1::SpinButton6DownClick() {
    KESTAL_LONGITUDE_EDITS;
    SpinDown(longitude, 2);
}
#undef KESTAL_LATITUDE_EDITS
#undef KESTAL_LONGITUDE_EDITS

// ---------------------------------------------------------------------------------------------
// Scroll bars and their edits

void TForm1::ScrollBar1Change() { ui->Edit11->setText(QString::number(ui->ScrollBar1->value())); }
void TForm1::ScrollBar2Change() { ui->Edit12->setText(QString::number(ui->ScrollBar2->value())); }
void TForm1::ScrollBar3Change() { ui->Edit2->setText(QString::number(ui->ScrollBar3->value())); }

// The bar counts tenths of a degree, so position 125 is shown as 12.5; Edit6Change multiplies by
// ten on the way back.
void TForm1::ScrollBar4Change() { ui->Edit6->setText(FixedText(ui->ScrollBar4->value() / 10.0, 5, 1)); }

void TForm1::ScrollBar5Change() {
    const int position = ui->ScrollBar5->value();
    if (position == kAngleMaximum) {
        // A whole circle has no middle of its own, so the direction edit is set to 90 degrees
        // along with it. Only the text changes here; the direction bar stays where it was.
        ui->Edit7->setText("360.0");
        ui->Edit10->setText(" 90.0");
    } else {
        ui->Edit7->setText(FixedText(position / 10.0, 6, 1));
    }
    // A click beside the direction thumb turns the view by one picture width.
    ui->ScrollBar6->setPageStep(position);
    ui->PaintBox1->update();
}

void TForm1::ScrollBar6Change() {
    const int position = ui->ScrollBar6->value();
    // Wraps the direction into the range from -1800 to 1800: 1850 becomes -1750. Setting the value
    // calls this handler again from within, which is why the text below is taken from the bar and
    // not from position, by then out of date.
    if (position < -kHalfCircle) ui->ScrollBar6->setValue(position + 2 * kHalfCircle);
    else if (position > kHalfCircle) ui->ScrollBar6->setValue(position - 2 * kHalfCircle);
    ui->Edit10->setText(FixedText(ui->ScrollBar6->value() / 10.0, 6, 1));
    ui->PaintBox1->update();
}

void TForm1::ScrollBar7Change() {
    // The clamp keeps the index within the steps from 0 to 7 before it is used on the table.
    const int step = std::clamp(ui->ScrollBar7->value(), 0, 7);
    ui->Edit16->setText(kAspectRatioSteps[step]);
}

void TForm1::Edit11Change() { ui->ScrollBar1->setValue(LeadingInteger(ui->Edit11->text())); }
void TForm1::Edit12Change() { ui->ScrollBar2->setValue(LeadingInteger(ui->Edit12->text())); }
void TForm1::Edit2Change() { ui->ScrollBar3->setValue(LeadingInteger(ui->Edit2->text())); }

// Rounded to the nearest tenth rather than cut, since a product such as 0.3 * 10 need not be exact
// in binary.
void TForm1::Edit6Change() { ui->ScrollBar4->setValue(NearestInt(LeadingReal(ui->Edit6->text()) * 10)); }

void TForm1::Edit7Change() {
    // Anything above 180.0 degrees ends at the whole circle: 185 gives 1850, is held at 1801, and
    // the bar's handler then writes 360.0 into the edit.
    int p = NearestInt(LeadingReal(ui->Edit7->text()) * 10);
    if (p > kAngleMaximum) p = kAngleMaximum;
    ui->ScrollBar5->setValue(p);
}

void TForm1::Edit10Change() {
    // Typed angles are far below the limits of an int; the loops bring any of them into range.
    long long p = NearestInt(LeadingReal(ui->Edit10->text()) * 10);
    // Takes off as many full turns as needed in one step. For 550 degrees p is 5500; (5500 - 1800
    // + 3599) / 3600 is 2 in whole numbers, and 5500 - 7200 leaves -1700, which is -170 degrees.
    // Exactly 1800 is left as it is.
    if (p > kHalfCircle) p -= (p - kHalfCircle + 3599) / 3600 * 3600;
    if (p < -kHalfCircle) p += (-kHalfCircle - p + 3599) / 3600 * 3600;
    ui->ScrollBar6->setValue(static_cast<int>(p));
}

// ---------------------------------------------------------------------------------------------
// Colour mode, scene, special settings and options

void TForm1::FULLCOLORChange() {
    // The first character of the entry alone decides. Modes 1, 2, 5 and 6 fix the scene to AUTO, 1
    // and 6 also rule out a dated sky, and 1 switches off the atmosphere controls. An empty entry
    // matches none of them and leaves everything enabled.
    const QString text = ui->FULLCOLOR->currentText();
    const QChar m = text.isEmpty() ? QChar() : text.at(0);
    const bool fewColours = m == '1' || m == '2' || m == '5' || m == '6';
    if (fewColours) {
        // A setting by the program does not run AUTOChange, so the snow line in Edit14 keeps its
        // number.
        ui->AUTO->setCurrentText("AUTO");
    }
    for (QWidget* control : std::initializer_list<QWidget*>{ui->MODE, ui->Edit14, ui->Label17, ui->AUTO})
        control->setEnabled(!fewColours);
    if (m == '4') ui->Edit8->setText("1");
    if (m == '1' || m == '6') {
        // This sends toggled when the choice changes, and RadioButton3Click then disables the date
        // controls, so they need no line here.
        ui->RadioButton3->setChecked(true);
        ui->RadioButton4->setEnabled(false);
    } else {
        ui->RadioButton4->setEnabled(true);
    }
    const bool atmosphere = m != '1';
    for (QWidget* control : std::initializer_list<QWidget*>{ui->Edit8, ui->Label3, ui->Edit9, ui->Label13,
                                                            ui->RadioButton1, ui->RadioButton2})
        control->setEnabled(atmosphere);
}

void TForm1::AUTOChange() {
    const QString scene = ui->AUTO->currentText();
    // Starts from the automatic scene's snow line, so a name that is not in the table, typed or
    // chosen, needs no case of its own.
    int snowLine = static_cast<int>(SnowLineOf(SceneKind::Auto));
    for (const SceneSnowLine& row : kSceneSnowLines)
        if (scene == QLatin1String(row.scene)) snowLine = static_cast<int>(SnowLineOf(row.kind));
    ui->Edit14->setText(QString::number(snowLine));
}

void TForm1::nm1Click() {
    // The item's mark is the master switch of the special settings: it shows the edits in place of
    // the labels and reveals the lnfw1 menu. startdraw later looks at that visibility to decide
    // whether slots 15 to 17, 20 and 21 are filled.
    const bool on = !ui->nm1->isChecked();
    ui->nm1->setChecked(on);
    ui->lnfw1->menuAction()->setVisible(on);
    for (QWidget* edit : std::initializer_list<QWidget*>{ui->Edit16, ui->Edit13, ui->Edit14, ui->Edit15})
        edit->setVisible(on);
    for (QWidget* label : std::initializer_list<QWidget*>{ui->Label19, ui->Label20, ui->Label21, ui->Label29})
        label->setVisible(!on);
}

// This item and nv1 exclude each other by hand, each setting both marks. Choosing the checked one
// again leaves it checked.
void TForm1::WGS841Click() {
    ui->WGS841->setChecked(true);
    ui->nv1->setChecked(false);
}

void TForm1::nv1Click() {
    ui->nv1->setChecked(true);
    ui->WGS841->setChecked(false);
}

// These marks are read elsewhere: I4 at the exit for writing KESTAL.INI, tC1 before a drawing for
// writing its settings, I5 after it for opening the picture.
void TForm1::I4Click() { ui->I4->setChecked(!ui->I4->isChecked()); }
void TForm1::tC1Click() { ui->tC1->setChecked(!ui->tC1->isChecked()); }
void TForm1::I5Click() { ui->I5->setChecked(!ui->I5->isChecked()); }

// ---------------------------------------------------------------------------------------------
// Data source

void TForm1::CheckSourceItem(QAction* item) {
    // Keeps exactly one source checked, provided the item passed is one of the five.
    for (QAction* source : {ui->F2, ui->ln1, ui->N50bV1, ui->USGSnf1, ui->JV1}) source->setChecked(source == item);
}

bool TForm1::RunDialog(OpenDialog& dialog) {
    // The dialog works on a copy. If it is cancelled, the name chosen earlier stays in force, and
    // after success only the file name is taken over.
    OpenDialog chosen = dialog;
    if (!dialogRunner_ || !dialogRunner_(chosen)) return false;
    // The whole path: the engine takes a data folder of any length.
    dialog.fileName = chosen.fileName;
    return true;
}

void TForm1::ChooseSource(QAction* item, OpenDialog* dialog) {
    // A source without a dialog is taken at once; the others only when a file was chosen, so a
    // cancelled dialog leaves the former source checked.
    if (dialog == nullptr || RunDialog(*dialog)) CheckSourceItem(item);
    ShowSourceMap();
}

void TForm1::F2Click() { ChooseSource(ui->F2, nullptr); }
void TForm1::ln1Click() { ChooseSource(ui->ln1, &OpenDialog6); }
void TForm1::N50bV1Click() { ChooseSource(ui->N50bV1, &OpenDialog5); }
void TForm1::lnf3Click() { ChooseSource(ui->USGSnf1, &OpenDialog3); }
void TForm1::lnf1Click() { ChooseSource(ui->JV1, &OpenDialog2); }

// ---------------------------------------------------------------------------------------------
// Compass and date page

void TForm1::PaintBox1Paint(QImage& canvas) {
    // The compass is painted from the texts of the edits and not from the bars. It therefore shows
    // the 90 degrees of a whole circle, which the direction bar does not hold.
    const int direction = NearestInt(LeadingReal(ui->Edit10->text()));
    const int angle = NearestInt(LeadingReal(ui->Edit7->text()));
    PaintCompass(canvas, direction, angle, ui->PaintBox1->palette().color(QPalette::Button).rgb());
}

// A click that gives no direction leaves the text, but Edit10Change still applies what had been
// typed. The repaint is asked for explicitly because a bar set to the value it already has sends
// no signal.
void TForm1::PaintBox1Click() {
    const std::optional<int> direction =
        CompassClickDirection(LastMouseX, LastMouseY, ui->PaintBox1->width(), ui->PaintBox1->height());
    if (direction) ui->Edit10->setText(QString::number(*direction));
    Edit10Change();
    ui->PaintBox1->update();
}

// Holds the latest position within the widget under the mouse, shared by the four maps and the
// compass; PaintBox1Click reads it.
void TForm1::Image0MouseMove(int x, int y) {
    LastMouseX = static_cast<std::int16_t>(x);
    LastMouseY = static_cast<std::int16_t>(y);
}

void TForm1::datetimesh(bool enable) {
    for (QWidget* control : std::initializer_list<QWidget*>{ui->ComboBox2, ui->Calendar1, ui->SpinEdit1, ui->SpinEdit2,
                                                            ui->Label26, ui->Label27})
        control->setEnabled(enable);
}

// Without a dated sky neither "now" nor a chosen date has a meaning, so those choices go dark
// together with the calendar.
void TForm1::RadioButton3Click() {
    datetimesh(false);
    ui->RadioButton5->setEnabled(false);
    ui->RadioButton6->setEnabled(false);
    ui->CheckBoxPrecise->setEnabled(false);
}

void TForm1::RadioButton4Click() {
    ui->RadioButton5->setEnabled(true);
    ui->RadioButton6->setEnabled(true);
    ui->CheckBoxPrecise->setEnabled(true);
    // The calendar comes back only if a chosen date was the last choice; with "now" it stays
    // disabled.
    datetimesh(ui->RadioButton6->isChecked());
}

void TForm1::RadioButton5Click() { datetimesh(false); }
void TForm1::RadioButton6Click() { datetimesh(true); }

void TForm1::ComboBox2Change() {
    const int month = LeadingInteger(ui->ComboBox2->currentText().left(2));
    if (month < 1 || month > 12) return;
    const QDate shown = ui->Calendar1->selectedDate();
    // The day is lowered to the length of the new month, as the 31st of April would be an invalid
    // date: 31 January with month 4 chosen becomes 30 April.
    const int day = std::min(shown.day(), kMonthDays[month - 1]);
    ui->Calendar1->setSelectedDate(QDate(shown.year(), month, day));
}

// ---------------------------------------------------------------------------------------------
// Drawing

void TForm1::SetSlot(int slot, const QString& text) {
    // A slot holds a limited number of cp932 bytes, and longer text is cut silently. Callers for
    // whom a cut would change the meaning, as SetReference does, have to measure first.
    engine_.params.slot[static_cast<std::size_t>(slot)] = CutToCp932Bytes(text.toStdString(), kSlotBytes);
}

void TForm1::SetReference(const QString& path) {
    // The engine gets the whole folder beside the slots; slot 18 names the file with its folder
    // while that fits, and the file alone when it does not, so a long path is never cut.
    const std::string whole = path.toStdString();
    engine_.params.dataFolder = InitialDirectoryOf(whole);
    const std::string option = "/R" + whole;
    // The length is taken in cp932 bytes with the "/R" included, because that is what SetSlot cuts
    // by. In the other case the folder's length is taken off the front of the path, which leaves
    // the bare file name.
    if (Cp932Length(option) <= kSlotBytes) SetSlot(18, QString::fromStdString(option));
    else SetSlot(18, "/R" + QString::fromStdString(whole.substr(engine_.params.dataFolder.size())));
}

// Fills slot 18 with the reference and slot 19 with the option that names the kind of data. With
// byOwnDialogs all five sources are considered; without it the 50 m and USGS items are passed
// over. If no item qualifies, both slots keep what they held, which is empty after the callers'
// clearing.
void TForm1::FillSourceSlots(bool byOwnDialogs) {
    // The first checked item decides; the draw command gives the 50 m and USGS sources to their
    // own commands before it gets here.
    struct SourceChoice {
        QAction* item;
        OpenDialog* dialog;
        const char* option;
    };
    const SourceChoice choices[] = {
        {ui->F2, nullptr, "/*"},
        {ui->ln1, &OpenDialog6, "/*STEM"},
        {ui->N50bV1, &OpenDialog5, "/*MEM"},
        {ui->USGSnf1, &OpenDialog3, "/*USGS"},
        {ui->JV1, &OpenDialog2, "/*SEM"},
    };
    for (const SourceChoice& choice : choices) {
        if (!byOwnDialogs && (choice.item == ui->N50bV1 || choice.item == ui->USGSnf1)) continue;
        if (!choice.item->isChecked()) continue;
        SetReference(choice.dialog == nullptr ? automaticDataFolder : choice.dialog->fileName);
        SetSlot(19, choice.option);
        return;
    }
}

// Keeps the order every drawing needs. The slots are emptied first because startdraw fills some of
// them only under a condition, and an option of the last drawing, such as a date in slot 22, would
// otherwise slip into this one. The source comes next, as startdraw does not touch slots 18 and
// 19.
void TForm1::DrawWithSlots(const std::function<void()>& fillSlots) {
    RefreshDrawButtons(false);
    for (std::string& slot : engine_.params.slot) slot.clear();
    engine_.params.dataFolder.clear();
    fillSlots();
    startdraw();
    RefreshDrawButtons(true);
}

void TForm1::DrawFromFile(const OpenDialog& dialog, const char* sourceOption) {
    DrawWithSlots([&] {
        SetReference(dialog.fileName);
        SetSlot(19, sourceOption);
    });
}

// Both tests are needed. After a stop command stopRequested is already 1 while the engine is still
// on its way out, and a second drawing started then would run inside the first.
bool TForm1::EngineIdle() const { return engine_.stopRequested == 1 && !engineRunning_; }

void TForm1::DrawStartClick() {
    if (!EngineIdle()) return;
    RefreshDrawButtons(false);
    // The 50 m and USGS sources go to the commands of their own buttons, which also ask for a
    // missing USGS file. These check EngineIdle again and bring the disabled buttons back.
    if (ui->N50bV1->isChecked()) {
        Button10Click();
        return;
    }
    if (ui->USGSnf1->isChecked()) {
        Button9Click();
        return;
    }
    DrawWithSlots([this] { FillSourceSlots(false); });
}

void TForm1::Button1Click() {
    // Unlike the draw command, this takes the file of any checked source directly, the 50 m and
    // USGS ones included.
    if (EngineIdle()) DrawWithSlots([this] { FillSourceSlots(true); });
}

void TForm1::Button10Click() {
    if (EngineIdle()) DrawFromFile(OpenDialog5, "/*MEM");
}

void TForm1::SpeedButton9Click() {
    if (EngineIdle()) DrawFromFile(OpenDialog6, "/*STEM");
}

void TForm1::Button9Click() {
    if (!EngineIdle()) return;
    // Without a USGS file the user is asked for one; a dialog closed without a file draws nothing
    // (the last picture stays as it was).
    if (OpenDialog3.fileName.isEmpty() && !RunDialog(OpenDialog3)) {
        // DrawStartClick may have come here with the buttons already disabled, and no drawing
        // follows that would enable them again.
        RefreshDrawButtons(true);
        return;
    }
    DrawFromFile(OpenDialog3, "/*USGS");
}

// Needed because minutes and seconds are joined without a separator: 35 degrees 5 minutes 7
// seconds must read 35.0507, while without the zeros it would read 35.57. An empty edit stays
// empty.
void TForm1::PadZero(QLineEdit* edit) {
    if (edit->text().size() == 1) edit->setText('0' + edit->text());
}

bool TForm1::CheckNumberFields(bool tell) {
    // Each number box with the name the form shows beside it; whole numbers where the engine
    // reads digits only (the minutes and seconds are joined to the degrees as DD.MMSS).
    struct NumberField {
        QLineEdit* edit;
        const char* name;
        bool whole;
    };
    // clang-format off
    const NumberField fields[] = {
        {ui->Edit3, "緯度(度)", true},   {ui->Edit17, "緯度(分)", true},      {ui->Edit18, "緯度(秒)", true},
        {ui->Edit4, "経度(度)", true},   {ui->Edit19, "経度(分)", true},      {ui->Edit20, "経度(秒)", true},
        {ui->Edit5, "標高", false},      {ui->Edit10, "方位", false},         {ui->Edit7, "水平画角", false},
        {ui->Edit6, "仰角", false},      {ui->Edit2, "描画距離", false},      {ui->Edit11, "描画サイズ(横)", false},
        {ui->Edit12, "描画サイズ(縦)", false}, {ui->Edit9, "影の濃さ", false}, {ui->Edit8, "大気の混濁度", false},
        {ui->Edit15, "大気の屈折係数", false}, {ui->Edit13, "海面/雲の高さ", false}, {ui->Edit14, "雪の下限", false},
        {ui->Edit16, "縦横比率", false},
    };
    // clang-format on
    for (const NumberField& field : fields) {
        // Full-width digits are digits: the box shows them as the engine will read them.
        const QString half = HalfWidthNumber(field.edit->text());
        // Written only if it differs. A new text in Edit5 signals AimChanged, which comes back to
        // this check; the second time the text is already converted and the circle ends. The
        // conversion happens in the quiet check too.
        if (half != field.edit->text()) field.edit->setText(half);
        // An empty box passes, and its option goes to the engine without a number.
        if (half.trimmed().isEmpty()) continue;
        const bool number = field.whole ? StrictInteger(half).has_value() : StrictReal(half).has_value();
        if (number) continue;
        // The quiet form is for the live view and the map, which run while the user is still
        // typing and must not answer a half-typed number with a message.
        if (!tell) return false;
        ReportProblem(QString("「%1」の値「%2」は数値ではありません。数字で入力してください。絵は描かれませんでした。")
                          .arg(QString::fromUtf8(field.name), half));
        field.edit->setFocus();
        return false;
    }
    return true;
}

// Hands out the parameters a drawing would use now, without drawing. They are built in the
// engine's own slots, because the filling methods write there, and the former contents are put
// back so that the last drawing's parameters survive. On false the caller's params are untouched.
bool TForm1::FillParams(EngineParams& params) {
    if (!EngineIdle() || !CheckNumberFields()) return false;
    const EngineParams drawn = engine_.params;
    for (std::string& slot : engine_.params.slot) slot.clear();
    engine_.params.dataFolder.clear();
    FillSourceSlots(true);
    startdraw(false);
    params = engine_.params;
    engine_.params = drawn;
    return true;
}

void TForm1::startdraw(bool draw) {
    // Without drawing, the caller has told of a box that holds no number.
    if (!CheckNumberFields(draw)) {
        // The draw command has disabled the buttons before coming here; this brings them back
        // though nothing is drawn.
        D1Click();
        return;
    }
    SetSlot(2, (ui->Button8->text() == "海抜" ? "/A" : "/C") + ui->Edit5->text());
    PadZero(ui->Edit17);
    PadZero(ui->Edit18);
    // For the northern 35, 21, 38 this gives "/B35.2138", for the southern one "/B-35.2138". The
    // four values are put in by a single arg call, so a percent sign in a text cannot be taken for
    // a place marker.
    SetSlot(3, QString("%1%2.%3%4")
                   .arg(ui->Button6->text() == "北緯" ? "/B" : "/B-", ui->Edit3->text(), ui->Edit17->text(),
                        ui->Edit18->text()));
    SetSlot(4, "/D" + ui->Edit1->text());
    SetSlot(5, "/G" + ui->Edit9->text());
    PadZero(ui->Edit19);
    PadZero(ui->Edit20);
    SetSlot(6, QString("%1%2.%3%4")
                   .arg(ui->Button7->text() == "東経" ? "/L" : "/L-", ui->Edit4->text(), ui->Edit19->text(),
                        ui->Edit20->text()));
    SetSlot(7, "/O" + ui->Edit10->text());
    SetSlot(8, "/P" + ui->Edit2->text());
    SetSlot(9, (ui->RadioButton1->isChecked() ? "/Q-" : "/Q") + ui->Edit8->text());
    SetSlot(10, "/T" + ui->Edit6->text());
    SetSlot(11, "/X" + ui->Edit11->text());
    SetSlot(12, "/Y" + ui->Edit12->text());
    SetSlot(13, "/Z" + ui->Edit7->text());
    SetSlot(14, "/V" + ui->FULLCOLOR->currentText().left(1));
    // isVisibleTo: the edits count as shown while the special settings are on, whether or not their
    // page is the one in front.
    if (ui->Edit15->isVisibleTo(ui->TabPage2)) SetSlot(15, "/K" + ui->Edit15->text());
    // A hidden edit leaves its slot empty, so the number it still holds does not reach the engine
    // while the special settings are off.
    if (ui->Edit13->isVisibleTo(ui->TabPage2)) SetSlot(16, "/@" + ui->Edit13->text());
    if (ui->Edit14->isVisibleTo(ui->TabPage2)) SetSlot(17, "/$" + ui->Edit14->text());
    // The menu's visibility stands for the special settings as a whole, as nm1Click sets it.
    if (ui->lnfw1->menuAction()->isVisible()) {
        SetSlot(20, "/%" + ui->Edit16->text());
        if (ui->nv1->isChecked()) SetSlot(21, "/BESSEL");
    }
    // With RadioButton4 off, slot 22 stays empty and the drawing has no date. With it on, the slot
    // holds either the word for the present moment or the chosen date and time as one number.
    if (ui->RadioButton4->isChecked()) {
        if (ui->RadioButton5->isChecked()) {
            SetSlot(22, "/NOW");
        } else {
            const QDate date = ui->Calendar1->selectedDate();
            CalendarRecord moment;
            moment.year = static_cast<std::uint16_t>(date.year());
            moment.month = static_cast<std::uint16_t>(date.month());
            moment.day = static_cast<std::uint16_t>(date.day());
            moment.hour = static_cast<std::uint16_t>(LeadingInteger(ui->SpinEdit1->text()));
            moment.minute = static_cast<std::uint16_t>(LeadingInteger(ui->SpinEdit2->text()));
            // The date page's moments are Japanese standard time.
            const double day = DayNumberOf(moment, 9);
            SetSlot(22, "/#" + FixedText(day, 12, 5));
        }
    }
    // The option words share the one slot the form leaves free; the precise sky only matters for
    // a drawing with a date.
    QStringList words;
    if (ui->RadioButton4->isChecked() && ui->CheckBoxPrecise->isChecked()) words << "/PRECISE";
    if (ui->CheckBoxWgs84->isChecked()) words << "/WGS84";
    SetSlot(23, words.join(' '));
    SetSlot(1, ui->AUTO->currentText());
    // Up to here the form has only been read into the slots, apart from padded zeros and converted
    // digits. What follows writes files, opens windows and runs the engine, so it must not happen
    // for a preview.
    if (!draw) return;
    // The settings file the drawing comes from (a drawing ordered by its line 42) is never
    // written over: it would lose the order and the files it names.
    const QString autoSettings = ui->Edit1->text() + ".RXD";
    // The comparison is made on the absolute path, since the same file can be named relative to
    // the current folder.
    if (ui->tC1->isChecked() &&
        (orderingFile_.isEmpty() || QFileInfo(autoSettings).absoluteFilePath() != orderingFile_))
        WriteSettings(autoSettings);
    // 山名を表示: the peaks of the list the combo offers are looked for in the picture, the visible
    // ones named in it and all of them listed beside it, as kestal-engine --peaks ... --labels does.
    // A drawing from a settings file may come before any list was read: the list it names is read.
    const bool namePeaks = ui->CheckBoxPeakNames->isChecked();
    // Loaded before the names are copied into the engine below; the other way round the first
    // drawing would have none.
    if (namePeaks && peakList_.peakCount == 0) LoadStartupPeakList();
    // Set for every drawing, also when no names are wanted: the engine lives on between drawings
    // and would otherwise still hold the peaks of the one before.
    engine_.peaks.wanted = namePeaks;
    engine_.peaks.labels = namePeaks;
    engine_.peaks.peaks = namePeaks ? PeakPlacesOf(peakList_) : std::vector<PeakPlace>{};
    peakNamesFailed_ = false;

    ui->N5->setEnabled(true);
    ui->I2->setEnabled(false);
    ui->SpeedButton1->setEnabled(false);
    // Zero means "drawing" to EngineIdle, D1Click and the engine alike. It has to be set before
    // the run, since a stop command given during it sets 1.
    engine_.stopRequested = 0;
    ui->SpeedButton6->setEnabled(true);
    stoppedByUser_ = false;
    console_->SetUnattended(unattended_);
    // The call returns only when the drawing is finished or stopped, and clicks are still handled
    // meanwhile. The flag marks that time, so that a stop or an exit knows there is an engine to
    // wait for.
    engineRunning_ = true;
    engineRunner_(engine_);
    engineRunning_ = false;
    setWindowState(windowState() & ~Qt::WindowMinimized);
    // No message is shown when the user is leaving the program. After a stop the data warning is
    // left out too, and in an attended run it appears as a box only when no terrain was found at
    // all; the picture window gets the text in any case.
    if (!engine_.outcome.written && !exitRequested_) ShowWhyNoPicture();
    else if (!exitRequested_ && !stoppedByUser_ && (unattended_ || engine_.found.noTerrain)) ShowDataFound();
    if (engine_.outcome.written && !unattended_ && !exitRequested_) ShowPicture();
    // A stop leaves stopRequested at 1, so a stopped drawing is not opened in the viewer even if
    // its file was written.
    if (engine_.stopRequested == 0 && engine_.outcome.written && ui->I5->isChecked())
        OpenWithShell(QString::fromStdString(engine_.outcome.fileName));
    if (namePeaks && engine_.outcome.written) ReportPeakNames();
    // Makes the engine idle again, also after a drawing that ran to its end. It must come before
    // D1Click, which returns at once while the value is 0.
    engine_.stopRequested = 1;
    ui->SpeedButton6->setEnabled(false);
    setWindowTitle("Kestal");
    // The drawing is over: the draw commands come back and the stop command goes, as when the
    // drawing menu is opened (otherwise the tool bar would keep its draw button disabled).
    D1Click();
    // The exit asked for during the drawing was put off by Button3Click until the engine had left
    // the stack, which is now.
    if (exitRequested_) EndProgram(0);
}

void TForm1::ShowWhyNoPicture() {
    const PictureOutcome& outcome = engine_.outcome;
    QString reason;
    if (stoppedByUser_) {
        // The cases are tested in order of certainty: a stop explains everything; a file name
        // without a written picture means the writing failed; without a name the drawing never got
        // that far.
        reason = "描画を中断しました。絵は保存されていません。";
    } else if (!outcome.fileName.empty()) {
        reason = QString("絵のファイル「%1」を書き込めませんでした。").arg(QString::fromStdString(outcome.fileName));
        if (outcome.systemError != 0) reason += QString("\n（%1）").arg(SystemErrorText(outcome.systemError));
    } else {
        reason = "絵は描かれませんでした。";
    }
    // The engine says why in its last lines on the console.
    QStringList lastLines;
    // Only this form's console can be read back. With another one attached, the message is shown
    // without the engine's lines.
    if (engine_.console == console_.get()) {
        const ScreenConsole& screen = console_->Screen();
        // Not the banner, nor the progress counters ("  478 ->  478", "160/160"): the message.
        static const QRegularExpression progress(R"(^(\d*\s*->\s*\d+|\d+\s*/\s*\d+)$)");
        for (int y = 1; y <= ScreenConsole::kLines; ++y) {
            const QString text = QString::fromStdString(screen.Line(y)).trimmed();
            if (text.isEmpty() || text.startsWith("Ryx Engine Version") || text.startsWith("Released on") ||
                progress.match(text).hasMatch())
                continue;
            lastLines << text;
        }
        while (lastLines.size() > 6) lastLines.removeFirst();
    }
    if (unattended_) {
        std::fprintf(stderr, "kestal: %s\n", reason.toLocal8Bit().constData());
        for (const QString& text : lastLines) std::fprintf(stderr, "  %s\n", text.toLocal8Bit().constData());
        return;
    }
    // Created once and used again. It does not block the form, so the user can correct a value
    // with the reason still in view; the form owns it as its parent.
    if (noPictureBox_ == nullptr) {
        noPictureBox_ = new QMessageBox(QMessageBox::Warning, "Kestal", {}, QMessageBox::Ok, this);
        noPictureBox_->setObjectName("NoPictureMessage");
        noPictureBox_->setWindowModality(Qt::NonModal);
    }
    noPictureBox_->setText(reason);
    noPictureBox_->setInformativeText(lastLines.isEmpty() ? QString()
                                                          : "エンジンの最後の表示:\n" + lastLines.join('\n'));
    noPictureBox_->show();
    noPictureBox_->raise();
}

QString TForm1::DataFoundText() const {
    const DataFound& found = engine_.found;
    // Without a warning from the engine the text is empty, even if chosen files have vanished;
    // those are mentioned only beside data that was really missed.
    if (found.warning.empty()) return {};
    QString text = QString::fromStdString(found.warning).trimmed();
    if (!forgottenFiles_.isEmpty())
        text +=
            "\n" + QString("以前に選んだデータファイル「%1」は、もうありません（フォルダが移されたか、消されました）。")
                       .arg(forgottenFiles_.join("」「"));
    if (found.noTerrain) text += "\n［ファイル］→［地形データの指定］でデータのファイルを選んでください。";
    return text;
}

void TForm1::ShowDataFound() {
    const QString text = DataFoundText();
    if (text.isEmpty()) return;
    // The text goes to the error stream in an unattended run, in the same form as the other
    // messages.
    if (unattended_) {
        std::fprintf(stderr, "kestal: %s\n", text.toLocal8Bit().constData());
        return;
    }
    if (dataFoundBox_ == nullptr) {
        dataFoundBox_ = new QMessageBox(QMessageBox::Warning, "Kestal", {}, QMessageBox::Ok, this);
        dataFoundBox_->setObjectName("DataFoundMessage");
        dataFoundBox_->setWindowModality(Qt::NonModal);
    }
    dataFoundBox_->setText(engine_.found.noTerrain ? "地形データが見つからないため、絵には地形が描かれません。"
                                                   : "一部の地形データが見つかりませんでした。");
    dataFoundBox_->setInformativeText(text);
    dataFoundBox_->show();
    dataFoundBox_->raise();
}

void TForm1::ReportPeakNames() {
    // There are two separate reasons for missing names: a list without a single usable peak, and a
    // failure the engine reports. With neither, nothing is said, and peakNamesFailed_ keeps the
    // false that startdraw gave it.
    QString problem;
    if (engine_.peaks.peaks.empty())
        problem = "みねかごデータに緯度・経度・標高のそろった山がないため、山名は表示されませんでした。";
    else if (!engine_.peaksFound.problem.empty())
        problem = QString("山名を表示できませんでした。\n(%1)").arg(QString::fromStdString(engine_.peaksFound.problem));
    if (problem.isEmpty()) return;
    peakNamesFailed_ = true;
    ReportProblem(problem);
}

// Disabling is unconditional; enabling depends on the checked source and on the files. For the
// automatic source SpeedButton1 is not enabled here, which is why D1Click and N5Click do that
// themselves afterwards.
void TForm1::RefreshDrawButtons(bool enable) {
    if (!enable) {
        for (QToolButton* button : {ui->SpeedButton1, ui->SpeedButton7, ui->SpeedButton8, ui->SpeedButton9})
            button->setEnabled(false);
        return;
    }
    if (ui->USGSnf1->isChecked()) {
        ui->SpeedButton1->setEnabled(true);
        ui->SpeedButton7->setEnabled(true);
    }
    if (ui->N50bV1->isChecked()) {
        ui->SpeedButton1->setEnabled(true);
        ui->SpeedButton8->setEnabled(true);
    }
    if (ui->JV1->isChecked() || ui->ln1->isChecked()) {
        ui->SpeedButton1->setEnabled(true);
        ui->SpeedButton9->setEnabled(true);
    }
    // The fixed-source buttons are usable exactly while their reference file exists.
    const std::pair<OpenDialog*, QToolButton*> pairs[] = {
        {&OpenDialog3, ui->SpeedButton7}, {&OpenDialog5, ui->SpeedButton8}, {&OpenDialog6, ui->SpeedButton9}};
    for (const auto& [dialog, button] : pairs) {
        // This has the last word on the three source buttons, whatever was enabled above: a name
        // must be set and its resolved path must exist at this moment.
        const bool found = !dialog->fileName.isEmpty() &&
                           QFileInfo::exists(QString::fromStdString(ResolveDataPath(dialog->fileName.toStdString())));
        if (!found && !dialog->fileName.isEmpty()) {
            // Told with the next drawing's warning, when it misses its data.
            if (!forgottenFiles_.contains(dialog->fileName)) forgottenFiles_ << dialog->fileName;
            // An empty name is what makes Button9Click ask for a file again, instead of drawing
            // from one that is gone.
            dialog->fileName.clear();
        }
        button->setEnabled(found);
    }
}

void TForm1::ShowSourceMap() {
    int region = 5;
    // The number selects the map: 0 the Alps, 4 Hispaniola, 5 Japan, 6 Madagascar. For any other
    // number all four stay hidden.
    region = DcwFileOf(OpenDialog3.fileName.toStdString(), ui->USGSnf1->isChecked());
    for (QLabel* map : {ui->Image0, ui->Image4, ui->Image5, ui->Image6}) {
        map->hide();
        map->setEnabled(false);
    }
    QLabel* shown = region == 0   ? ui->Image0
                    : region == 4 ? ui->Image4
                    : region == 5 ? ui->Image5
                    : region == 6 ? ui->Image6
                                  : nullptr;
    if (shown != nullptr) {
        shown->show();
        shown->setEnabled(true);
    }
    RefreshDrawButtons(true);
}

void TForm1::N5Click() {
    // Recorded only during a drawing, so that startdraw can tell a stop from a failure. The
    // request itself merely asks: the engine ends later by itself, and the draw commands enabled
    // here are still turned away by EngineIdle until then.
    if (engineRunning_) stoppedByUser_ = true;
    engine_.stopRequested = 1;
    ui->N5->setEnabled(false);
    ui->I2->setEnabled(true);
    ui->SpeedButton1->setEnabled(true);
    ShowSourceMap();
    RefreshDrawButtons(true);
}

void TForm1::D1Click() {
    // During a drawing the menu may be opened too, and the stop command must then stay available,
    // so nothing is changed.
    if (engine_.stopRequested == 0) return;
    RefreshDrawButtons(true);
    ui->N5->setEnabled(false);
    ui->I2->setEnabled(true);
    ui->SpeedButton1->setEnabled(true);
}

void TForm1::OpenWithShell(const QString& file) {
    // The desktop's viewer for the file's type opens it; no shell sees the name.
    if (pictureOpener_) pictureOpener_(file);
}

void TForm1::Button3Click() {
    // Closing the window after the exit command, or the exit command again while the drawing
    // comes to its stop, changes nothing more.
    if (exitRequested_ || endStatus_) return;
    // Set before anything else, so that a second exit command or the closing of the window finds
    // it and the settings are written once.
    exitRequested_ = true;
    if (ui->I4->isChecked()) WriteSettings("KESTAL.INI");
    if (engineRunning_) {
        // The engine is on the stack: it is stopped, and the program ends when it has returned.
        engine_.stopRequested = 1;
        return;
    }
    EndProgram(0);
}

void TForm1::EndProgram(int status) {
    // The first status wins; a later call can neither replace it nor end the program a second
    // time.
    if (endStatus_) return;
    endStatus_ = status;
    if (programEnder_) programEnder_(status);
    else QCoreApplication::exit(status);
}

void TForm1::ReportProblem(const QString& text) {
    if (unattended_) std::fprintf(stderr, "kestal: %s\n", text.toLocal8Bit().constData());
    else QMessageBox::warning(this, "Kestal", text);
}

// ---------------------------------------------------------------------------------------------
// Settings files, help, About

void TForm1::Button4Click() {
    if (!dialogRunner_) return;
    OpenDialog chosen = OpenDialog4;
    // The dialog gets a copy, and the name is kept only after it was accepted, so a cancelled
    // dialog changes neither the remembered file nor the settings.
    if (!dialogRunner_(chosen)) return;
    OpenDialog4.fileName = chosen.fileName;
    ReadSettings(chosen.fileName, false);
}

void TForm1::Button5Click() {
    if (!dialogRunner_) return;
    // The proposal is built from the picture name in Edit1 and cut to the 79 bytes of a dialog's
    // file name. The name the user then picks is not cut.
    SaveDialog1.fileName = CutName(ui->Edit1->text() + ".RXD");
    OpenDialog chosen = SaveDialog1;
    if (!dialogRunner_(chosen)) return;
    // The chosen name is written as it stands: cutting it would write another file.
    SaveDialog1.fileName = chosen.fileName;
    WriteSettings(chosen.fileName);
}

// Takes the scene box as the measure: its height goes to the edits and labels, and its width times
// a factor to the captions. With a width of 100, a factor of 0.8 gives 80.
void TForm1::FitControlsToFont() {
    const int height = ui->AUTO->height();
    const int width = ui->AUTO->width();
    QList<QWidget*> controls;
    // The controls are looked up by name, and the numbering may have gaps. A name that is not
    // there gives a null pointer, which the loop below passes over.
    for (int i = 1; i <= 15; ++i) controls << findChild<QLineEdit*>(QString("Edit%1").arg(i));
    for (int i = 1; i <= 18; ++i) controls << findChild<QLabel*>(QString("Label%1").arg(i));
    controls << ui->MODE << ui->COLOR;
    for (QWidget* control : controls)
        if (control != nullptr) control->resize(control->width(), height);
    struct LabelWidth {
        QLabel* label;
        double factor;
    };
    const LabelWidth widths[] = {
        {ui->Label1, 0.8},  {ui->Label3, 0.8},  {ui->Label5, 0.8},  {ui->Label6, 0.8},  {ui->Label7, 0.8},
        {ui->Label8, 0.8},  {ui->Label10, 0.8}, {ui->Label13, 0.8}, {ui->Label14, 0.8}, {ui->Label16, 0.8},
        {ui->Label17, 0.8}, {ui->Label18, 0.8}, {ui->Label11, 1.2}, {ui->Label12, 1.2}, {ui->Label15, 0.7},
        {ui->Label2, 1.0},  {ui->Label4, 1.0},  {ui->Label9, 1.0},  {ui->MODE, 1.0},    {ui->COLOR, 1.0},
    };
    for (const LabelWidth& entry : widths) entry.label->resize(NearestInt(width * entry.factor), height);
    show();
}

void TForm1::Button2Click() {
    // The help window is made at the first request and kept from then on; the two methods below do
    // the same, so any of them may come first.
    if (!help_) help_ = std::make_unique<HelpWindow>();
    help_->ShowTopic("inde");
}

void TForm1::AUTODblClick() {
    if (!help_) help_ = std::make_unique<HelpWindow>();
    help_->ShowTopic("No4");
}

void TForm1::ShowHelpContext(int context) {
    if (!help_) help_ = std::make_unique<HelpWindow>();
    help_->ShowContext(context);
}

// ---------------------------------------------------------------------------------------------
// The picture window and live aiming

TFormPicture* TForm1::PictureWindow() {
    // Created at first use with its signals connected once; later calls return the same window,
    // and this form owns it.
    if (!picture_) {
        picture_ = std::make_unique<TFormPicture>();
        connect(picture_.get(), &TFormPicture::turned, this, [this](double degrees) {
            // The turn is added to the shown direction and may leave the range: 170 plus 20 gives
            // 190.0, which Edit10Change brings to -1700 tenths, and the bar's handler then writes
            // -170 degrees into the edit.
            const double direction = LeadingReal(ui->Edit10->text()) + degrees;
            ui->Edit10->setText(QString::number(direction, 'f', 1));
            Edit10Change();
            ui->PaintBox1->update();
        });
        connect(picture_.get(), &TFormPicture::liveToggled, this, [this](bool on) {
            if (on) AimChanged();
            else if (live_) live_->Cancel();
        });
    }
    return picture_.get();
}

// Works out which peaks of the loaded list can be seen in the given drawing. The peaks are moved
// out of the temporary result, and without a list the answer is empty.
std::vector<PeakSight> TForm1::VisiblePeaks(const DrawingSight& sight) const {
    std::vector<PeakSight> visible;
    if (peakList_.peakCount == 0) return visible;
    for (PeakSight& peak : SightPeaks(sight, PeakPlacesOf(peakList_)))
        if (peak.visible) visible.push_back(std::move(peak));
    return visible;
}

void TForm1::ShowPicture() {
    ShownDrawing drawing;
    drawing.file = QFileInfo(QString::fromStdString(engine_.outcome.fileName)).absoluteFilePath();
    // The picture is read back from the file the engine has written. If that fails, the window is
    // left as it was.
    if (!drawing.image.load(drawing.file)) return;
    drawing.sight = engine_.sight;
    if (drawing.sight) drawing.peaks = VisiblePeaks(*drawing.sight);
    drawing.warning = DataFoundText();
    TFormPicture* window = PictureWindow();
    window->AddDrawing(std::move(drawing));
    window->show();
    window->raise();
}

// Builds the parameters like FillParams but without its checks, so callers first make sure that no
// drawing is running and that the number boxes are valid. With a bad box startdraw would give up
// early, and only the source slots would be filled.
EngineParams TForm1::PreviewParams() {
    const EngineParams kept = engine_.params;
    for (std::string& slot : engine_.params.slot) slot.clear();
    engine_.params.dataFolder.clear();
    FillSourceSlots(true);
    startdraw(false);
    EngineParams params = engine_.params;
    engine_.params = kept;
    return params;
}

void TForm1::AimChanged() {
    // The live view is drawn only for someone who can see it: the window must be open with the
    // live view wanted, and no drawing may be running, since its parameters are borrowed for a
    // moment by PreviewParams.
    if (!picture_ || !picture_->isVisible() || !picture_->LiveWanted() || engineRunning_ || unattended_) return;
    if (!CheckNumberFields(false)) return;
    if (!live_) {
        live_ = std::make_unique<LivePreview>();
        connect(live_.get(), &LivePreview::drawn, this,
                [this](const QImage& image, std::shared_ptr<const DrawingSight> sight, bool reduced, quint64 serial) {
                    // A picture may arrive after newer requests were made. Its serial then no
                    // longer equals the number of requests and it is dropped, so an old view
                    // cannot replace a newer one.
                    if (!picture_ || serial != live_->Requests()) return;
                    // The peaks are worked out before sight is moved into the call below;
                    // afterwards the pointer would be empty.
                    std::vector<PeakSight> peaks = sight ? VisiblePeaks(*sight) : std::vector<PeakSight>{};
                    // Shown at the picture's size, whatever size it was drawn at.
                    const QSize pictureSize(std::clamp(LeadingInteger(ui->Edit11->text()), 1, kMaxWidth),
                                            std::clamp(LeadingInteger(ui->Edit12->text()), 1, kMaxHeight));
                    picture_->ShowLive(image, std::move(sight), std::move(peaks), reduced, pictureSize);
                    emit livePictureShown(reduced);
                });
    }
    live_->Request(PreviewParams());
}

TFormMap* TForm1::MapWindow() {
    if (!map_) {
        map_ = std::make_unique<TFormMap>();
        connect(map_->View(), &MapView::placeChosen, this, &TForm1::MoveViewpoint);
        connect(map_->View(), &MapView::bearingDragged, this, [this](double bearing) {
            // The map gives bearings up to 360 while the form counts from -180 to 180: 270 becomes
            // -90.0.
            ui->Edit10->setText(QString::number(bearing > 180 ? bearing - 360 : bearing, 'f', 1));
            Edit10Change();
            ui->PaintBox1->update();
        });
    }
    return map_.get();
}

// The edit holds kilometres and the result is in metres, kept between 5 and 150 km: 100 gives
// 115000, 2 gives 5000 instead of 2300, and 200 gives 150000 instead of 230000.
double TForm1::MapRadius() const {
    // A little beyond the farthest distance, so that the wedge ends inside the map.
    return std::clamp(LeadingReal(ui->Edit2->text()) * 1000 * 1.15, 5000.0, 150000.0);
}

void TForm1::RefreshMap() {
    // The quiet check comes first because PreviewParams needs valid boxes. With a half-typed
    // number the old map stays until the next change.
    if (!map_ || !map_->isVisible() || engineRunning_ || !CheckNumberFields(false)) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TerrainMap map = MapTerrain(PreviewParams(), kMapDots, MapRadius());
    QApplication::restoreOverrideCursor();
    map_->ShowMap(std::move(map));
    map_->View()->setPeaks(peakList_.peakCount == 0 ? std::vector<PeakPlace>{} : PeakPlacesOf(peakList_));
    // The new map has to be in place before the view is laid over it, as RefreshMapView compares
    // the map's reach with the wished one and would otherwise start the timer again.
    RefreshMapView();
}

void TForm1::RefreshMapView() {
    if (!map_ || !map_->isVisible()) return;
    // Half the map's width in metres is set against the wished radius; a difference of more than
    // one metre orders a new map through the timer. Until then the new view is already drawn on
    // the old map.
    if (std::abs(map_->View()->map().metresPerDot * kMapDots / 2 - MapRadius()) > 1) {
        // A new farthest distance wants a map of another reach.
        mapTimer_->start();
    }
    map_->View()->setView(LeadingReal(ui->Edit10->text()), LeadingReal(ui->Edit7->text()),
                          LeadingReal(ui->Edit2->text()) * 1000);
}

void TForm1::MoveViewpoint(double latitude, double longitude) {
    // The map is on the data's grid; the boxes mean WGS84 when its box is on.
    if (ui->CheckBoxWgs84->isChecked() && map_) {
        // Adds the shift the map carries, so that the numbers written are in the reference the
        // boxes are read in.
        latitude += map_->View()->map().latitudeShift;
        longitude += map_->View()->map().longitudeShift;
    }
    auto write = [](double degrees, QLineEdit* whole, QLineEdit* minutes, QLineEdit* seconds) {
        // Rounds once to whole seconds and splits afterwards, so 60 seconds can never appear:
        // 35.3606 degrees are 127298 seconds, written as 35, 21, 38, and 35.99999 becomes 36, 00,
        // 00.
        const long long total = std::llround(std::abs(degrees) * 3600);
        whole->setText(QString::number(total / 3600));
        minutes->setText(QString("%1").arg(total / 60 % 60, 2, 10, QChar('0')));
        seconds->setText(QString("%1").arg(total % 60, 2, 10, QChar('0')));
    };
    // The buttons can only be flipped, so they are clicked when the side differs from the caption.
    // The edits then get the angle without its sign.
    if ((latitude < 0) != (ui->Button6->text() == "南緯")) Button6Click();
    if ((longitude < 0) != (ui->Button7->text() == "西経")) Button7Click();
    write(latitude, ui->Edit3, ui->Edit17, ui->Edit18);
    write(longitude, ui->Edit4, ui->Edit19, ui->Edit20);
    RefreshMap();
    // The position edits are not connected to the live view, so it has to be asked for here.
    AimChanged();
}

void TForm1::About1Click() {
    // The box is supplied from elsewhere; as long as none is set, the command does nothing.
    if (aboutBox_ == nullptr) return;
    aboutBox_->show();
    aboutBox_->raise();
    aboutBox_->activateWindow();
}

} // namespace kestal
