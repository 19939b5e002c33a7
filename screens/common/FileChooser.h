#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace wl {

// What an open panel asks the user for.
struct FileChooserRequest {
    enum class Kind { openFile, openFolder };
    Kind kind = Kind::openFile;
    QString title;
    // Name filters of an open-file panel ("Trip files (*.trip)"); empty allows every file.
    QStringList nameFilters;
};

// The open and folder panels. The app shows its QML dialogs; tests script the answers.
// `done` runs once, later, on the GUI thread: with the chosen location, or with nothing
// when the panel was cancelled or replaced by a newer request.
class FileChooser {
public:
    using Completion = std::function<void(std::optional<QUrl>)>;

    virtual ~FileChooser() = default;
    virtual void choose(const FileChooserRequest& request, Completion done) = 0;
};

} // namespace wl
