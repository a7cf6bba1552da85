/*
 * Fills a fixed-size window that stays on top with the built-in welcome text, and hides it on the
 * button or a closing key. Both ways end in Button1Click, which keeps the object alive for another
 * showing.
 */
#include "frontend/Ryxinit2.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "ui_Ryxinit2.h"

namespace kestal {

namespace {

// The memo's lines; the indented ones begin with one ideographic space.
constexpr const char* kWelcomeLines[] = {
    "初めてKestalを利用される方へ",
    "",
    "最初に、",
    "　[ﾌｧｲﾙ]→[地形データの指定]を選び、",
    "　数値地形データを指定してからご利",
    "　用ください。データファイルのうち",
    "　ひとつだけを指定すれば、同一の",
    "　ディレクトリのすべてのデータ",
    "　ファイルを自動的に認識します。",
    "",
    "利用できる数値地形データには、",
    "　・国土地理院の数値地図（市販）",
    "　・USGSのDCWDEM（フリー）",
    "　などがあります。詳しくはヘルプを",
    "　ご覧下さい。なお、50mメッシュ",
    "　数値地図をCD-ROMから直接読み込む",
    "　ことはお奨めしません。必要な分を",
    "　ハードディスクにコピーしてご利用",
    "　ください。",
    "",
    "動作に不具合がある場合は、",
    "　[ﾍﾙﾌﾟ]→[ﾄﾗﾌﾞﾙ発見]を選んで、動",
    "　作ﾁｪｯｸを行ってみて下さい。",
};

} // namespace

TRyxinit::TRyxinit(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), ui(std::make_unique<Ui::Ryxinit>()) {
    ui->setupUi(this);
    setFixedSize(426, 542);
    // Starting from the memo's own font keeps its family; a size in pixels keeps the text in
    // proportion to the fixed form whatever the screen's DPI.
    QFont memoFont = ui->Memo1->font();
    memoFont.setPixelSize(12);
    memoFont.setBold(true);
    ui->Memo1->setFont(memoFont);
    QStringList lines;
    // The literals are decoded as UTF-8 explicitly, which the Japanese text needs.
    for (const char* line : kWelcomeLines) lines << QString::fromUtf8(line);
    ui->Memo1->setPlainText(lines.join('\n'));
    connect(ui->Button1, &QPushButton::clicked, this, &TRyxinit::Button1Click);
    ui->Button1->setFocus();
}

// Ui::Ryxinit is complete only here, as the unique_ptr's deletion requires.
TRyxinit::~TRyxinit() = default;

void TRyxinit::Button1Click() { hide(); }

void TRyxinit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: Button1Click(); break;
    // Other keys go to the base class, so that Qt's usual handling still applies.
    default: QWidget::keyPressEvent(event);
    }
}

} // namespace kestal
