/*
 * Finds the help file, checks that it holds the wanted topic and shows it in the browser at that
 * anchor, or writes a message there instead. Each request looks the file up afresh, and file_ and
 * topic_ record how it went.
 */
#include "frontend/help_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace kestal {

namespace {

constexpr const char* kHelpFileName = "RYX.HLP";

} // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window), browser_(new QTextBrowser(this)) {
    setObjectName("HelpWindow");
    setWindowTitle("Kestal ヘルプ");
    browser_->setObjectName("HelpBrowser");
    browser_->setOpenLinks(true);
    browser_->setOpenExternalLinks(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    resize(640, 600);
}

QString HelpWindow::FindHelpFile(const QString& name) {
    const QString programFolder = QCoreApplication::applicationDirPath();
    // The first match wins. For a program in /opt/k/bin the last candidate lies in
    // /opt/k/share/kestal.
    const QStringList candidates = {QDir::current().filePath(name), QDir(programFolder).filePath(name),
                                    QDir(programFolder).filePath("../share/kestal/" + name)};
    for (const QString& candidate : candidates)
        if (QFileInfo(candidate).isFile()) return QFileInfo(candidate).absoluteFilePath();
    return {};
}

void HelpWindow::ShowTopic(const QString& topic) {
    file_ = FindHelpFile(kHelpFileName);
    topic_.clear();
    if (file_.isEmpty()) {
        browser_->setHtml(QString("<h2>ヘルプファイルがありません</h2><p>ヘルプファイル「%1」が見つかりません。"
                                  "Kestal のプログラムと同じフォルダーに置いてください。</p>")
                              .arg(kHelpFileName));
    } else {
        QFile file(file_);
        // A file that cannot be opened gives an empty text, which holds no anchor, and so ends in
        // the message about a missing topic.
        const QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        // Only an anchor written exactly as name="No4", with double quotes, is found.
        if (text.contains(QString("name=\"%1\"").arg(topic))) {
            QUrl at = QUrl::fromLocalFile(file_);
            at.setFragment(topic);
            browser_->setSource(at);
            topic_ = topic;
        } else {
            // The topic is escaped because it becomes part of the HTML. The values go into one arg
            // call, so a "%3" inside the topic is not replaced.
            browser_->setHtml(QString("<h2>トピックがありません</h2><p>ヘルプファイル「%1」にトピック「%2」が"
                                      "見つかりません。</p><p><a href=\"%3#inde\">目次へ</a></p>")
                                  .arg(kHelpFileName, topic.toHtmlEscaped(), QUrl::fromLocalFile(file_).toString()));
        }
    }
    show();
    raise();
    activateWindow();
}

void HelpWindow::ShowContext(int context) { ShowTopic(QString("context-%1").arg(context)); }

} // namespace kestal
