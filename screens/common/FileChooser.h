#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace wl {

// What an open, save or folder panel asks the user for.
struct FileChooserRequest {
    enum class Kind {
        openFile, // one existing file
        openFolder, // one folder
        openFiles, // one or more existing files
        saveFile, // the name and place of a file to write
    };
    Kind kind = Kind::openFile;
    QString title;
    // Name filters of a file panel ("Trip files (*.trip)"); empty allows every file.
    QStringList nameFilters;
    // The text of the confirming button ("Download Here"); empty leaves the panel's own.
    QString acceptLabel;
    // The folder the panel shows first; empty: the folder the chooser last took a choice
    // from, at first the user's home folder.
    QUrl folder;
    // A save panel's proposed file name.
    QString proposedName;
};

// The open, save and folder panels. The app shows its QML dialogs; tests script the answers.
// A completion runs once, later, on the GUI thread: with the chosen locations, or with
// nothing when the panel was cancelled or replaced by a newer request.
class FileChooser {
public:
    using Completion = std::function<void(std::optional<QUrl>)>;
    using FilesCompletion = std::function<void(QList<QUrl>)>;

    virtual ~FileChooser() = default;
    // One location: a file to open, a folder or a file to save.
    virtual void choose(const FileChooserRequest& request, Completion done) = 0;
    // Several files to open, in the panel's order; an empty list when cancelled. A chooser
    // whose panels take one file offers one.
    virtual void chooseFiles(const FileChooserRequest& request, FilesCompletion done)
    {
        choose(request, [done = std::move(done)](std::optional<QUrl> chosen) {
            done(chosen ? QList<QUrl> { *chosen } : QList<QUrl> {});
        });
    }
};

// A view model's hold on the window's chooser, which QML hands over as an object: the
// chooser is used only while that object lives.
class FileChooserHandle {
public:
    // An object that does not implement FileChooser counts as none.
    void set(QObject* object) { set(dynamic_cast<FileChooser*>(object), object); }
    void set(FileChooser* chooser, QObject* lifetime)
    {
        m_chooser = chooser;
        m_object = chooser ? lifetime : nullptr;
    }
    FileChooser* get() const { return m_object ? m_chooser : nullptr; }
    QObject* object() const { return get() ? m_object.data() : nullptr; }

private:
    FileChooser* m_chooser = nullptr;
    QPointer<QObject> m_object;
};

} // namespace wl
