#pragma once
// The help window: the program's help file "RYX.HLP" (HTML) shown in a text browser, opened at a
// topic by its context string ("inde", "No4", ...) or at a help context number. A help context n
// is the topic marked by the anchor "context-n".

#include <QString>
#include <QWidget>

class QTextBrowser;

namespace kestal {

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Opens the help file (looked up in the current folder, then beside the program) and jumps to
    // the topic; a missing file or topic is said in the window.
    void ShowTopic(const QString& topic);
    void ShowContext(int context);

    // The topic shown last ("" when it could not be shown) and the file it came from.
    QString CurrentTopic() const { return topic_; }
    QString HelpFile() const { return file_; }
    QTextBrowser* Browser() const { return browser_; }

    static QString FindHelpFile(const QString& name);

private:
    QTextBrowser* browser_;
    QString topic_;
    QString file_;
};

} // namespace kestal
