/*
 * Shows finished drawings and one live preview as tabs of a window, with zooming, panning and a
 * line that tells what lies under the mouse. PictureView knows only an image and its placement
 * (fit_, scale_, offset_); it turns mouse events into signals that carry picture dots.
 * TFormPicture answers those signals with readouts, clipboard copies and requests to turn the
 * view. Tab i always stands for drawings_[i], the live preview being first when there is one, so
 * both are changed together with the tab bar's signals blocked, and ShowCurrent then refreshes the
 * view and the labels.
 */
#include "frontend/picture_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTabBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace kestal {

namespace {

constexpr double kSmallestScale = 0.05, kLargestScale = 16;
constexpr double kPeakReach = 16; // dots from a peak's summit within which the readout names it

// Degrees as 35°21′38″.
QString DegreesMinutesSeconds(double degrees) {
    // The seconds are rounded before they are split, so a carry reaches the degrees: 35.99999
    // becomes 129600 seconds and reads 36°00′00″, never 60 seconds. The sign is dropped;
    // ReadoutText expresses it by the hemisphere.
    const long long seconds = std::llround(std::abs(degrees) * 3600);
    return QString("%1°%2′%3″")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QChar('0'))
        .arg(seconds % 60, 2, 10, QChar('0'));
}

// Two decimals below 10 km, one from there on: 9500 m reads 9.50 km and 12340 m reads 12.3 km.
QString Kilometres(double metres) { return QString("%1 km").arg(metres / 1000, 0, 'f', metres < 10000 ? 2 : 1); }

QToolButton* Button(QWidget* parent, const char* name, const QString& text, const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

} // namespace

// ---------------------------------------------------------------------------------------------

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
    setObjectName("PictureView");
    // Without tracking, move events come only while a button is held, and hovering would give no
    // readout.
    setMouseTracking(true);
    setMinimumSize(320, 180);
    // paintEvent draws nothing but the picture, so the dark surround comes from this automatic
    // fill with the palette's window colour.
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(48, 48, 48));
    setPalette(dark);
}

// Zoom and position survive only when keepView is set and the new image has the old one's size,
// since the offset was worked out for that size. Otherwise the view starts over in the current
// mode, fitted or 100%. image_ has to be replaced first because both modes measure it.
void PictureView::setImage(const QImage& image, bool keepView) {
    const bool sameSize = image.size() == image_.size();
    image_ = image;
    if (!keepView || !sameSize) {
        if (fit_) fitToWindow();
        else actualSize();
    }
    update();
}

// Recomputes the placement in fit mode only; a zoomed or panned view is left alone. The tighter
// side decides: a 1920 × 1080 picture in a 1000 × 540 widget gets scale 0.5 and offset (20, 0).
// The offset follows the clamp so that a picture held at a scale limit is still centred.
void PictureView::Place() {
    if (image_.isNull()) return;
    if (fit_) {
        scale_ =
            std::min(width() / static_cast<double>(image_.width()), height() / static_cast<double>(image_.height()));
        scale_ = std::clamp(scale_, kSmallestScale, kLargestScale);
        offset_ = QPointF((width() - image_.width() * scale_) / 2, (height() - image_.height() * scale_) / 2);
    }
}

void PictureView::fitToWindow() {
    fit_ = true;
    Place();
    update();
}

void PictureView::actualSize() {
    fit_ = false;
    scale_ = 1;
    // A picture smaller than the widget is centred; in a direction where it is larger, the offset
    // stops at 0 and its left or top edge is shown.
    offset_ =
        QPointF(std::max(0.0, (width() - image_.width()) / 2.0), std::max(0.0, (height() - image_.height()) / 2.0));
    update();
}

// Whole coordinates are dot centres, so the picture's corner lies at (-0.5, -0.5) and the valid
// range ends just before size - 0.5. At scale 2 with no offset, widget point (3, 3) gives dot (1,
// 1). The result may be fractional, and there is none outside the picture.
std::optional<QPointF> PictureView::dotAt(QPointF widgetPoint) const {
    if (image_.isNull()) return std::nullopt;
    const QPointF dot = (widgetPoint - offset_) / scale_ - QPointF(0.5, 0.5);
    if (dot.x() < -0.5 || dot.y() < -0.5 || dot.x() >= image_.width() - 0.5 || dot.y() >= image_.height() - 0.5)
        return std::nullopt;
    return dot;
}

// The inverse of dotAt, but without its bounds check: a dot outside the picture still gets a
// point.
QPointF PictureView::widgetPointOf(QPointF dot) const { return (dot + QPointF(0.5, 0.5)) * scale_ + offset_; }

void PictureView::zoomAt(QPointF widgetPoint, double factor) {
    if (image_.isNull()) return;
    const double scale = std::clamp(scale_ * factor, kSmallestScale, kLargestScale);
    // The spot under the mouse is taken with the old scale, and the offset is then solved to keep
    // it there. From scale 1 and offset 0, doubling at x = 100 gives offset -100, and (100 + 100)
    // / 2 is again 100.
    const QPointF at = (widgetPoint - offset_) / scale_;
    // Leaving fit mode makes later drags pan instead of turning the view, and keeps a resize from
    // undoing the zoom.
    fit_ = false;
    scale_ = scale;
    offset_ = widgetPoint - at * scale_;
    update();
}

void PictureView::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter painter(this);
    // Smoothing is for shrinking only; enlarged dots keep their hard edges.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scale_ < 1);
    painter.drawImage(QRectF(offset_, QSizeF(image_.width() * scale_, image_.height() * scale_)), image_);
}

void PictureView::resizeEvent(QResizeEvent*) { Place(); }

void PictureView::wheelEvent(QWheelEvent* event) {
    // One wheel notch is 120 units and scales by 1.25. Finer devices send parts of a notch: 60
    // units give half a step, a factor of about 1.118.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0) zoomAt(event->position(), std::pow(1.25, steps));
    event->accept();
}

void PictureView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressedAt_ = event->position();
    lastDrag_ = event->position();
    moved_ = false;
}

void PictureView::mouseMoveEvent(QMouseEvent* event) {
    if (pressedAt_ && (event->buttons() & Qt::LeftButton)) {
        const QPointF step = event->position() - *lastDrag_;
        // Advanced even while the movement is still too short to count, so the first few pixels
        // are dropped instead of arriving as a jump when the drag begins.
        lastDrag_ = event->position();
        // Sideways and vertical distance are added: (2, 1) still counts as a click, (2, 2) starts
        // a drag. Once moved_ is set, going back to the start does not make it a click again.
        if (!moved_ && (event->position() - *pressedAt_).manhattanLength() < 4) return;
        moved_ = true;
        if (fit_) {
            // The whole picture is in sight: dragging it sideways turns the view.
            emit dragged(step.x() / scale_);
        } else {
            offset_ += step;
            update();
        }
        return;
    }
    // Outside the picture but inside the widget counts as having left, so that the readout clears
    // there too.
    if (const auto dot = dotAt(event->position())) emit hovered(*dot);
    else emit left();
}

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressedAt_) return;
    // A press that stayed put is a click, dropped if it ends off the picture. A drag ends with
    // released, whether it turned the view or panned.
    if (!moved_) {
        if (const auto dot = dotAt(event->position())) emit clicked(*dot);
    } else {
        emit released();
    }
    // An empty pressedAt_ means no press is under way, which the move and release handlers test.
    pressedAt_.reset();
    lastDrag_.reset();
}

void PictureView::leaveEvent(QEvent*) { emit left(); }

// ---------------------------------------------------------------------------------------------

TFormPicture::TFormPicture(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("FormPicture");
    setWindowTitle("Kestal - 描画結果");
    resize(960, 600);

    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    QToolButton* fit = Button(this, "ButtonFit", "全体表示", "絵をウィンドウに合わせる");
    QToolButton* actual = Button(this, "Button100", "100%", "絵を1ドット1画素で表示する");
    QToolButton* save = Button(this, "ButtonSave", "名前を付けて保存...", "表示中の絵をPNGかBMPで保存する");
    QToolButton* copy = Button(this, "ButtonCopy", "コピー", "表示中の絵をクリップボードにコピーする");
    QToolButton* folder = Button(this, "ButtonFolder", "フォルダを開く", "絵のファイルのあるフォルダを開く");
    QToolButton* viewer = Button(this, "ButtonViewer", "外部ビューアで開く", "絵をデスクトップのビューアで開く");
    live_ = new QCheckBox("ライブ表示", this);
    live_->setObjectName("LiveCheck");
    live_->setToolTip("方位・画角・仰角・高さを変えると、すぐに縮小版で描き直す");
    live_->setChecked(true);
    for (QWidget* control : std::initializer_list<QWidget*>{fit, actual, save, copy, folder, viewer})
        bar->addWidget(control);
    bar->addStretch();
    bar->addWidget(live_);
    layout->addLayout(bar);

    tabs_ = new QTabBar(this);
    tabs_->setObjectName("PictureTabs");
    tabs_->setExpanding(false);
    tabs_->setTabsClosable(false);
    layout->addWidget(tabs_);
    view_ = new PictureView(this);
    // The stretch factor gives the view the height that the bars and labels leave over.
    layout->addWidget(view_, 1);
    readoutLabel_ = new QLabel(this);
    readoutLabel_->setObjectName("ReadoutLabel");
    readoutLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    warningLabel_ = new QLabel(this);
    warningLabel_->setObjectName("WarningLabel");
    warningLabel_->setWordWrap(true);
    warningLabel_->setStyleSheet("color: #b00000;");
    warningLabel_->hide();
    fileLabel_ = new QLabel(this);
    fileLabel_->setObjectName("FileLabel");
    fileLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // One line each, so that the picture keeps its place as their texts come and go.
    readoutLabel_->setFixedHeight(readoutLabel_->fontMetrics().height() + 4);
    fileLabel_->setFixedHeight(fileLabel_->fontMetrics().height() + 4);
    layout->addWidget(readoutLabel_);
    layout->addWidget(warningLabel_);
    layout->addWidget(fileLabel_);

    urlOpener_ = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    viewerOpener_ = urlOpener_;
    saveDialog_ = [this] {
        // The suggested name drops only the last suffix of the drawing's file; a live preview has
        // no file and gets the fixed name.
        const ShownDrawing* shown = Current();
        QString suggested =
            shown != nullptr && !shown->file.isEmpty() ? QFileInfo(shown->file).completeBaseName() : "kestal";
        QFileDialog box(this, "絵の保存", QDir::currentPath() + "/" + suggested + ".png",
                        "PNG 画像 (*.png);;BMP 画像 (*.bmp)");
        box.setOption(QFileDialog::DontUseNativeDialog, true);
        box.setAcceptMode(QFileDialog::AcceptSave);
        box.setDefaultSuffix("png");
        // An empty name stands for a cancelled dialog, and the save button then does nothing.
        if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return QString();
        return box.selectedFiles().first();
    };

    connect(fit, &QToolButton::clicked, view_, &PictureView::fitToWindow);
    connect(actual, &QToolButton::clicked, view_, &PictureView::actualSize);
    connect(save, &QToolButton::clicked, this, [this] {
        // Checked before the dialog opens. SavePicture asks for the current drawing again, since
        // the tabs may change while the dialog runs.
        if (Current() == nullptr) return;
        const QString file = saveDialog_ ? saveDialog_() : QString();
        if (!file.isEmpty()) SavePicture(file);
    });
    connect(copy, &QToolButton::clicked, this, &TFormPicture::CopyPicture);
    connect(folder, &QToolButton::clicked, this, &TFormPicture::OpenFolder);
    connect(viewer, &QToolButton::clicked, this, [this] {
        const ShownDrawing* shown = Current();
        if (shown != nullptr && !shown->file.isEmpty() && viewerOpener_) viewerOpener_(shown->file);
    });
    connect(live_, &QCheckBox::toggled, this, &TFormPicture::liveToggled);
    // Reached when the user picks a tab; AddDrawing and ShowLive block this signal and call
    // ShowCurrent themselves.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int) { ShowCurrent(false); });
    connect(view_, &PictureView::hovered, this, &TFormPicture::Hover);
    connect(view_, &PictureView::left, this, [this] {
        if (!readoutKept_) readoutLabel_->clear();
    });
    connect(view_, &PictureView::clicked, this, &TFormPicture::Click);
    connect(view_, &PictureView::dragged, this, [this](double dots) {
        const ShownDrawing* shown = Current();
        // The settings needed for the angle come with the sight, and the division below requires a
        // positive Hs.
        if (shown == nullptr || !shown->sight || shown->sight->settings.Hs <= 0) return;
        // Dragging the landscape to the right turns the view to the left.
        emit turned(-dots / shown->sight->settings.Hs * 180 / 3.14159265358979323846);
    });
    connect(view_, &PictureView::released, this, &TFormPicture::turnEnded);
}

bool TFormPicture::LiveWanted() const { return live_->isChecked(); }

// Null when there are no tabs. The pointer leads into drawings_, so it must not be kept across
// AddDrawing or ShowLive.
const ShownDrawing* TFormPicture::Current() const {
    const int index = tabs_->currentIndex();
    if (index < 0 || index >= static_cast<int>(drawings_.size())) return nullptr;
    return &drawings_[static_cast<std::size_t>(index)];
}

void TFormPicture::AddDrawing(ShownDrawing drawing) {
    // Finished drawings run from newest to oldest behind the live tab, so a new one goes to index
    // 1 when there is a live tab and to 0 otherwise.
    const int first = hasLive_ ? 1 : 0;
    // Read before the drawing is moved from on the next line.
    const QString name = QFileInfo(drawing.file).fileName();
    drawings_.insert(drawings_.begin() + first, std::move(drawing));
    // Between the two insertions tabs and drawings_ disagree; a currentChanged sent now would show
    // the wrong drawing.
    tabs_->blockSignals(true);
    tabs_->insertTab(first, name);
    // The live preview does not use up one of the kept places, hence the added first. The oldest
    // drawing and its tab go together.
    while (static_cast<int>(drawings_.size()) > kKeptDrawings + first) {
        drawings_.pop_back();
        tabs_->removeTab(tabs_->count() - 1);
    }
    tabs_->setCurrentIndex(first);
    tabs_->blockSignals(false);
    ShowCurrent(false);
}

void TFormPicture::ShowLive(const QImage& image, std::shared_ptr<const DrawingSight> sight,
                            std::vector<PeakSight> peaks, bool reduced, QSize pictureSize) {
    // file stays empty, which is how ShowCurrent, OpenFolder and the viewer button recognise a
    // picture that is not on disk.
    ShownDrawing live;
    live.image = image;
    live.sight = std::move(sight);
    live.peaks = std::move(peaks);
    live.shownAs = pictureSize;
    tabs_->blockSignals(true);
    if (!hasLive_) {
        drawings_.insert(drawings_.begin(), std::move(live));
        tabs_->insertTab(0, "ライブ");
        hasLive_ = true;
    } else {
        // Later previews replace the first entry in place, so no tab has to be added.
        drawings_.front() = std::move(live);
    }
    tabs_->setTabText(0, reduced ? "ライブ (縮小)" : "ライブ");
    // Has to be read before tab 0 is selected. Successive previews then keep the user's zoom,
    // while coming from another tab starts the view over.
    const bool wasShown = tabs_->currentIndex() == 0;
    tabs_->setCurrentIndex(0);
    tabs_->blockSignals(false);
    ShowCurrent(wasShown);
}

void TFormPicture::ShowCurrent(bool keepView) {
    const ShownDrawing* shown = Current();
    // A kept readout belongs to the picture shown before, so it is given up here.
    readoutKept_ = false;
    readoutLabel_->clear();
    if (shown == nullptr) {
        view_->setImage(QImage(), false);
        fileLabel_->clear();
        warningLabel_->hide();
        return;
    }
    // Only this copy is scaled. The size label, saving and copying use the drawing's own image.
    QImage image = shown->image;
    // A reduced live preview is shown at the size of the picture it stands for.
    if (!shown->shownAs.isEmpty() && shown->shownAs != image.size())
        image = image.scaled(shown->shownAs, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // Because reduced and full previews of one picture arrive here at the same size, setImage can
    // keep the zoom between them.
    view_->setImage(image, keepView);
    if (shown->file.isEmpty())
        fileLabel_->setText(QString("ライブ表示 %1 × %2 ドット（ファイルには保存されていません）")
                                .arg(shown->image.width())
                                .arg(shown->image.height()));
    else
        fileLabel_->setText(QString("保存先：%1（%2 × %3 ドット）")
                                .arg(QDir::toNativeSeparators(shown->file))
                                .arg(shown->image.width())
                                .arg(shown->image.height()));
    warningLabel_->setText(shown->warning);
    warningLabel_->setVisible(!shown->warning.isEmpty());
}

// Builds the line from a dot of the displayed image: the dot is converted to the drawing's own
// grid, read with ReadDot, and compared with the drawing's peaks. The text is empty without a
// sight or a reading.
QString TFormPicture::ReadoutText(QPointF dot) const {
    const ShownDrawing* shown = Current();
    if (shown == nullptr || !shown->sight) return {};
    // A preview may be shown at another size than it was drawn.
    const EngineSettings& settings = shown->sight->settings;
    const QSize shownSize = view_->image().size();
    // The half dots convert between centres and edges. With 1920 dots shown for a W of 480, dot 3
    // becomes 3.5 / 4 - 0.5 = 0.375 and rounds to 0, while dot 4 becomes 0.625 and rounds to 1.
    QPointF drawn = dot;
    if (!shownSize.isEmpty() && (shownSize.width() != settings.W || shownSize.height() != settings.H))
        drawn = QPointF((dot.x() + 0.5) * settings.W / shownSize.width() - 0.5,
                        (dot.y() + 0.5) * settings.H / shownSize.height() - 0.5);
    // The dot's centre: the ground drawn there is the ground of the whole dot.
    drawn = QPointF(std::round(drawn.x()), std::round(drawn.y()));
    const std::optional<DotReading> reading = ReadDot(*shown->sight, drawn.x(), drawn.y());
    if (!reading) return {};
    QString text = QString("方位 %1°  仰角 %2°").arg(reading->azimuth, 0, 'f', 1).arg(reading->elevation, 0, 'f', 2);
    // Without ground at the dot, only the direction is given.
    if (reading->ground) {
        text += QString("  %1 %2  %3 %4  標高 %5 m  距離 %6")
                    .arg(reading->latitude >= 0 ? "北緯" : "南緯", DegreesMinutesSeconds(reading->latitude),
                         reading->longitude >= 0 ? "東経" : "西経", DegreesMinutesSeconds(reading->longitude))
                    .arg(std::llround(reading->height))
                    .arg(Kilometres(reading->distance));
    }
    const PeakSight* nearest = nullptr;
    // Starting at the reach limits the search: a peak exactly 16 dots away still counts, and of
    // two equally near the later in the list wins. The distance is measured in drawn dots, so
    // zooming does not change it.
    double nearestDots = kPeakReach;
    for (const PeakSight& peak : shown->peaks) {
        const double dots = std::hypot(peak.x - drawn.x(), peak.y - drawn.y());
        if (dots <= nearestDots) {
            nearest = &peak;
            nearestDots = dots;
        }
    }
    if (nearest != nullptr)
        text += QString("  山：%1 %2 m %3")
                    .arg(QString::fromStdString(nearest->peak.name))
                    .arg(std::llround(nearest->peak.height))
                    .arg(Kilometres(nearest->distance));
    return text;
}

void TFormPicture::Hover(QPointF dot) {
    if (!readoutKept_) readoutLabel_->setText(ReadoutText(dot));
}

void TFormPicture::Click(QPointF dot) {
    // A click keeps the readout (and copies it); the next click lets it follow the mouse again.
    if (readoutKept_) {
        // Cleared before the call, because Hover leaves a kept readout alone.
        readoutKept_ = false;
        Hover(dot);
        return;
    }
    const QString text = ReadoutText(dot);
    // With nothing to read, the clipboard keeps its contents and the readout goes on following the
    // mouse.
    if (text.isEmpty()) return;
    readoutKept_ = true;
    // The note that it was copied is for the label only; the clipboard gets the bare text.
    readoutLabel_->setText(text + "  （コピーしました）");
    QApplication::clipboard()->setText(text);
}

// Writes the current drawing at its own size, not as zoomed, and reports the outcome in the file
// label. The drawing's file stays as it was, so the folder and viewer buttons still use the
// earlier path.
bool TFormPicture::SavePicture(const QString& file) {
    const ShownDrawing* shown = Current();
    if (shown == nullptr) return false;
    // A name ending in .bmp, in either case, selects BMP; every other name gets PNG data.
    const QString format = file.endsWith(".bmp", Qt::CaseInsensitive) ? "BMP" : "PNG";
    if (shown->image.save(file, format.toLatin1().constData())) {
        fileLabel_->setText(
            QString("保存しました：%1").arg(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath())));
        return true;
    }
    fileLabel_->setText(QString("「%1」に保存できませんでした。").arg(QDir::toNativeSeparators(file)));
    return false;
}

void TFormPicture::CopyPicture() {
    const ShownDrawing* shown = Current();
    if (shown != nullptr) QApplication::clipboard()->setImage(shown->image);
}

void TFormPicture::OpenFolder() {
    const ShownDrawing* shown = Current();
    // A live preview has no file and therefore no folder to open.
    if (shown == nullptr || shown->file.isEmpty() || !urlOpener_) return;
    urlOpener_(QFileInfo(shown->file).absolutePath());
}

} // namespace kestal
