#pragma once

#include "screens/common/FileChooser.h"

#include <QAbstractListModel>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace wl {

// The lines of a trip dump. A dump spells out every record with hex rows, so a large trip
// gives tens of thousands of lines: the view draws only the lines in sight.
class TripDumpLineModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by TripDumpViewModel")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    // The length of the longest line, in characters (the view is as wide as that line).
    Q_PROPERTY(int longestLine READ longestLine NOTIFY countChanged)

public:
    explicit TripDumpLineModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setText(const QString& text);
    int longestLine() const { return m_longestLine; }

signals:
    void countChanged();

private:
    QStringList m_lines;
    int m_longestLine = 0;
};

// The dump of one trip file: made off the GUI thread when the file is given, shown as
// lines, copied to the clipboard or saved as UTF-8 text.
class TripDumpViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl fileURL READ fileURL WRITE setFileURL NOTIFY fileChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY fileChanged)
    // The name the save panel proposes: the file name without its last extension + "-dump.txt".
    Q_PROPERTY(QString proposedFileName READ proposedFileName NOTIFY fileChanged)
    // True until the dump (or the line telling why it could not be made) is there.
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY contentChanged)
    Q_PROPERTY(wl::TripDumpLineModel* lines READ lines CONSTANT)
    // Why the last save failed; empty after a save that worked.
    Q_PROPERTY(QString saveError READ saveError NOTIFY saveErrorChanged)
    // The window's file chooser, for the save panel: an object that implements FileChooser;
    // not owned.
    Q_PROPERTY(QObject* fileChooser READ fileChooserObject WRITE setFileChooserObject NOTIFY fileChooserChanged)

public:
    explicit TripDumpViewModel(QObject* parent = nullptr);

    QUrl fileURL() const { return m_fileURL; }
    void setFileURL(const QUrl& url);
    QString fileName() const { return m_fileURL.fileName(); }
    QString proposedFileName() const { return proposedName(fileName()); }
    bool isWorking() const { return !m_content.has_value(); }
    const std::optional<QString>& content() const { return m_content; }
    TripDumpLineModel* lines() const { return m_lines; }
    QString saveError() const { return m_saveError; }

    static QString proposedName(const QString& fileName);

    Q_INVOKABLE void copy() const;
    // Writes the text as UTF-8, replacing the file in one step; false (with `saveError`) when
    // nothing could be written, so a failed save never looks like a saved dump.
    Q_INVOKABLE bool saveTo(const QUrl& url);
    // "Save…": asks the chooser where to save, proposing proposedFileName, then saves there.
    // A cancelled panel saves nothing.
    Q_INVOKABLE void chooseSaveLocation();

    QObject* fileChooserObject() const { return m_chooser.object(); }
    void setFileChooserObject(QObject* chooser) { m_chooser.set(chooser); emit fileChooserChanged(); }

signals:
    void fileChanged();
    void contentChanged();
    void saveErrorChanged();
    void fileChooserChanged();

private:
    FileChooserHandle m_chooser;
    static QCoro::Task<> makeDump(QPointer<TripDumpViewModel> self, QString path, quint64 generation);

    QUrl m_fileURL;
    quint64 m_generation = 0;
    std::optional<QString> m_content;
    TripDumpLineModel* m_lines = nullptr;
    QString m_saveError;
};

} // namespace wl
