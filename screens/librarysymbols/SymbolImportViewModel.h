#pragma once

#include "screens/common/FileChooser.h"
#include "symbols/CustomSymbolConverter.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace wl {

class LibrarySymbolsViewModel;

// The symbol import sheet: one PNG file becomes a custom symbol. The file is decoded with a
// cap on its size, converted at 80 × 80 off the GUI thread (the latest run wins), shown
// beside the navigator's bitmap, and stored through the library's store with the scaled
// picture and the palette bitmap; then the library is read again and the sheet closes.
// Lives on the GUI thread.
class SymbolImportViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the library's Symbols area")
    Q_PROPERTY(QString selectedFileName READ selectedFileName NOTIFY changed)
    Q_PROPERTY(bool hasFile READ hasFile NOTIFY changed)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY changed)
    Q_PROPERTY(QUrl originalSource READ originalSource NOTIFY changed)
    Q_PROPERTY(QUrl previewSource READ previewSource NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(bool useOutline READ useOutline WRITE setUseOutline NOTIFY changed)
    Q_PROPERTY(QString destinationFolderId READ destinationFolderId WRITE setDestinationFolderId NOTIFY changed)
    Q_PROPERTY(bool isConverting READ isConverting NOTIFY changed)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY changed)
    Q_PROPERTY(QString conversionError READ conversionError WRITE setConversionError NOTIFY changed)
    Q_PROPERTY(QString saveError READ saveError WRITE setSaveError NOTIFY changed)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)

public:
    // The largest picture taken: a symbol is drawn at 80 × 80, so anything bigger than this
    // is a mistake, and decoding it would only cost memory.
    static constexpr int maximumSide = 4096;
    static constexpr qint64 maximumFileBytes = 32 * 1024 * 1024;

    explicit SymbolImportViewModel(LibrarySymbolsViewModel* library, QObject* parent = nullptr);
    ~SymbolImportViewModel() override;

    void setFileChooser(QObject* chooser) { m_chooser.set(chooser); }

    const QString& selectedFileName() const { return m_fileName; }
    bool hasFile() const { return !m_fileURL.isEmpty(); }
    bool hasImage() const { return !m_image.isNull(); }
    QUrl originalSource() const { return m_originalSource; }
    QUrl previewSource() const { return m_previewSource; }
    const QString& name() const { return m_name; }
    void setName(const QString& name);
    bool useOutline() const { return m_useOutline; }
    void setUseOutline(bool on);
    QString destinationFolderId() const;
    void setDestinationFolderId(const QString& id);
    bool isConverting() const { return m_isConverting; }
    bool isSaving() const { return m_isSaving; }
    const QString& conversionError() const { return m_conversionError; }
    void setConversionError(const QString& text);
    const QString& saveError() const { return m_saveError; }
    void setSaveError(const QString& text);
    bool canAdd() const;
    bool hasConversionResult() const { return m_result.has_value(); }

    // The sheet opens: every field at its start, the destination the folder selected in the
    // library.
    Q_INVOKABLE void reset();
    // The drop zone's click: the open panel for one PNG file.
    Q_INVOKABLE void browseForFile();
    // Dropped files: the first one is taken when its name ends in ".png" (any case).
    Q_INVOKABLE bool dropFiles(const QList<QUrl>& urls);
    Q_INVOKABLE void selectFile(const QUrl& url);
    // "Add to Library".
    Q_INVOKABLE void add();
    // "Cancel": the sheet closes; a save under way still ends.
    Q_INVOKABLE void cancel();

    // Decodes a picture within the caps; the text says why it was refused.
    struct Decoded {
        QImage image;
        QString refusal;
    };
    static Decoded decode(const QString& path);

    QCoro::Task<> save();

signals:
    void changed();
    // A conversion run ended (applied or dropped); for tests.
    void conversionFinished();
    void saveFinished();

private:
    void updatePreview();
    QCoro::Task<> decodeChosen(quint64 run, QString path);
    QCoro::Task<> runConversion(quint64 run, QImage image, bool outline);
    void setPreviewImage(const QImage& image);

    LibrarySymbolsViewModel* m_library;
    FileChooserHandle m_chooser;
    QUrl m_fileURL;
    QString m_fileName;
    QImage m_image;
    QUrl m_originalSource;
    QUrl m_previewSource;
    QString m_name;
    bool m_useOutline = false;
    QUuid m_destination;
    bool m_isConverting = false;
    bool m_isSaving = false;
    QString m_conversionError;
    QString m_saveError;
    std::optional<CustomSymbolConverter::ConversionResult> m_result;
    // The result belongs to the run of this number; a later run drops an earlier one.
    quint64 m_run = 0;
    // The chosen file being decoded belongs to the run of this number; a later choice drops it.
    quint64 m_decodeRun = 0;
    bool m_isDecoding = false;
    // Counts the openings of the sheet: a save finishing later belongs to the one it began in.
    quint64 m_sheet = 0;
    quint64 m_previewFile = 0;
    std::unique_ptr<QTemporaryDir> m_previewFolder;
};

} // namespace wl
