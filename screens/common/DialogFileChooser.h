#pragma once

#include "screens/common/FileChooser.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The file chooser of the running app: each request is handed to the window's QML file or
// folder dialog, which answers with accept() or reject(). One panel is open at a time; a
// new request cancels the one still waiting.
class DialogFileChooser : public QObject, public FileChooser {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isWaiting READ isWaiting NOTIFY isWaitingChanged)

public:
    explicit DialogFileChooser(QObject* parent = nullptr);
    ~DialogFileChooser() override;

    void choose(const FileChooserRequest& request, Completion done) override;
    bool isWaiting() const { return bool(m_pending); }

    Q_INVOKABLE void accept(const QUrl& location);
    Q_INVOKABLE void reject();

signals:
    void fileRequested(const QString& title, const QStringList& nameFilters);
    void folderRequested(const QString& title);
    void isWaitingChanged();

private:
    void finish(std::optional<QUrl> result);

    Completion m_pending;
};

} // namespace wl
