#pragma once
// What the desktop program's suites share: a control found by its name, a line edit left as the
// user leaves it, and a test's own empty folder as the current one.

#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QLineEdit>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

namespace kestal::qt_test {

// The child of parent named name; the suite ends when there is none.
template <typename T> T* FindControl(const QObject* parent, const QString& name) {
    T* control = parent->findChild<T*>(name);
    if (control == nullptr) qFatal("no control %s", qPrintable(name));
    return control;
}

// Sets the edit's text and takes the focus from it, as moving on to the next box does.
inline void SetAndLeave(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(edit, &out);
}

// A new empty folder, the current folder while the object lives; the folder current before is
// current again before the folder is removed.
class CurrentTestFolder {
public:
    CurrentTestFolder() : before_(QDir::currentPath()) {
        if (folder_.isValid()) QDir::setCurrent(folder_.path());
    }
    ~CurrentTestFolder() { QDir::setCurrent(before_); }
    CurrentTestFolder(const CurrentTestFolder&) = delete;
    CurrentTestFolder& operator=(const CurrentTestFolder&) = delete;

    bool isValid() const { return folder_.isValid(); }
    QString path() const { return folder_.path(); }
    QString filePath(const QString& name) const { return folder_.filePath(name); }

private:
    QString before_;
    QTemporaryDir folder_;
};

} // namespace kestal::qt_test
