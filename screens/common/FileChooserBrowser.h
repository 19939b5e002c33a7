#pragma once

#include "screens/common/FileChooser.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <vector>

namespace wl {

// What a panel of the app's chooser shows and lets the user choose: the entries of one
// folder (folders first, in the order of a file browser), a selection and the choice the
// confirming button makes. The shown folder itself can be chosen by a folder panel, also
// when it holds only files or nothing; an open panel of several files takes every selected
// file. Files a panel cannot take (any file of a folder panel, a file outside the name
// filters) are listed but cannot be selected. Folders are listed off the GUI thread; a
// listing that a newer one overtook is dropped.
class FileChooserBrowser : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the file chooser")
    Q_PROPERTY(QString folder READ folder NOTIFY folderChanged)
    Q_PROPERTY(bool canGoUp READ canGoUp NOTIFY folderChanged)
    Q_PROPERTY(bool isListing READ isListing NOTIFY listingChanged)
    // Why the shown folder cannot be listed; empty when it can.
    Q_PROPERTY(QString listingError READ listingError NOTIFY listingChanged)
    Q_PROPERTY(int count READ count NOTIFY listingChanged)
    Q_PROPERTY(bool showsHidden READ showsHidden WRITE setShowsHidden NOTIFY showsHiddenChanged)
    // A save panel's file name.
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY fileNameChanged)
    Q_PROPERTY(bool canChoose READ canChoose NOTIFY choiceChanged)
    // How many entries are selected; the rows say which.
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY choiceChanged)

public:
    enum Role {
        nameRole = Qt::UserRole + 1,
        isDirectoryRole,
        isEnabledRole,
        isSelectedRole,
        sizeTextRole,
        dateTextRole,
    };

    struct Entry {
        QString name;
        QString path;
        bool isDirectory = false;
        // A regular file, or a link to one: a FIFO, a socket or a device under a file's name
        // is listed but never chosen, since no reader opens it.
        bool isRegularFile = false;
        bool isHidden = false;
        qint64 size = 0;
        QDateTime modified;
    };

    explicit FileChooserBrowser(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A new panel: shows `folder` (or its nearest folder that exists, else the home folder).
    void start(FileChooserRequest::Kind kind, const QString& folder, const QStringList& nameFilters,
        const QString& proposedName);

    QString folder() const { return m_folder; }
    bool canGoUp() const;
    bool isListing() const { return m_isListing; }
    QString listingError() const { return m_listingError; }
    int count() const { return int(m_shown.size()); }
    bool showsHidden() const { return m_showsHidden; }
    void setShowsHidden(bool shows);
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& name);
    bool canChoose() const;
    int selectedCount() const { return int(m_selected.size()); }
    // The locations the confirming button chooses now: the selected folder or else the shown
    // one; the selected files in the list's order; the save panel's file in the shown folder.
    QList<QUrl> chosen() const;
    // The save panel's file when it exists already (its replacement is asked for).
    QString existingSaveTarget() const;
    // The names of the rows, in their order (for tests and the panel's own checks).
    QStringList names() const;

    // A typed path ("~" is the home folder): shown when it is a folder; false otherwise.
    Q_INVOKABLE bool goTo(const QString& path);
    // A typed path of a file this panel can take: an existing file of the name filters for
    // an open panel, a file name in an existing folder for a save panel. The path made
    // absolute and clean; empty when the panel cannot take it.
    QString fileOfTypedPath(const QString& path) const;
    // Why the panel cannot take a typed path that is no folder, in the rider's words; empty
    // when fileOfTypedPath takes it. An entry that is no regular file (a FIFO, a socket, a
    // device or a link to one) is refused with the reason the read of it would give.
    QString refusalOfTypedPath(const QString& path) const;
    // A typed path with "~" standing for the home folder, trimmed.
    static QString expandedPath(const QString& typed);
    Q_INVOKABLE void goUp();
    Q_INVOKABLE void goHome();
    Q_INVOKABLE void reload();
    // A click: selects the row alone, or with control adds or removes it, with shift a range
    // (several only in a panel of several files). A click on a file of a save panel takes its
    // name. Rows that cannot be chosen are not selected.
    Q_INVOKABLE void clickRow(int row, int modifiers);
    // A double click or Return: a folder is opened; true when a file was chosen by it (the
    // panel then confirms).
    Q_INVOKABLE bool activateRow(int row);
    Q_INVOKABLE int rowOfName(const QString& name) const;

signals:
    void folderChanged();
    void listingChanged();
    void showsHiddenChanged();
    void fileNameChanged();
    void choiceChanged();

private:
    void show(const QString& folder);
    QCoro::Task<> list(QString folder, quint64 generation);
    void applyFilter();
    bool isChoosable(const Entry& entry) const;
    // The file a typed path chooses, or why none: exactly one of the two is set.
    std::pair<QString, QString> takeTypedPath(const QString& path) const;
    bool matchesFilter(const QString& name) const;

    FileChooserRequest::Kind m_kind = FileChooserRequest::Kind::openFile;
    QList<QRegularExpression> m_patterns;
    QString m_folder;
    std::vector<Entry> m_entries; // everything the folder holds
    std::vector<Entry> m_shown; // the rows: hidden entries only when asked for
    QSet<QString> m_selected; // paths
    int m_anchor = -1;
    bool m_showsHidden = false;
    bool m_isListing = false;
    QString m_listingError;
    QString m_fileName;
    quint64 m_generation = 0;
};

} // namespace wl
