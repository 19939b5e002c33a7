#pragma once

#include "screens/import/SymbolChoiceListModel.h"
#include "screens/import/SymbolReferenceLookup.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace wl {

// The symbol picker: one symbol reference that belongs to its caller, chosen from up to
// three grids: the navigator's catalogue ("Standard"), the user's custom symbols
// ("Custom") and the pictures inside a POI package ("Package"). Only symbols that exist
// are offered: catalogue names, custom symbols whose picture file is there, and the
// package's ".bmp" files. A tap writes the cell's reference into `selectedSymbol` at once
// (`choose`); the caller watches that value. The first tab is chosen once, when the
// picker is complete, from the mode and the value it was opened with.
//
// The custom symbols and the package folder are read away from the GUI thread.
class WaypointSymbolPickerViewModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // "standardOnly", "customOnly" or "both".
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY modeChanged)
    // The package folder (".wlpoi") whose "symbols" form the "Package" tab; empty: none.
    Q_PROPERTY(QString packageFolder READ packageFolder WRITE setPackageFolder NOTIFY modeChanged)
    // Empty: the default custom symbol library.
    Q_PROPERTY(QString customSymbolsDirectory READ customSymbolsDirectory WRITE setCustomSymbolsDirectory NOTIFY
            modeChanged)
    Q_PROPERTY(QString selectedSymbol READ selectedSymbol WRITE setSelectedSymbol NOTIFY selectedSymbolChanged)
    // "Standard", "Custom" or "Package".
    Q_PROPERTY(QString selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(QStringList availableTabs READ availableTabs NOTIFY modeChanged)
    Q_PROPERTY(bool showsTabs READ showsTabs NOTIFY modeChanged)
    Q_PROPERTY(bool needsLargeFrame READ needsLargeFrame NOTIFY modeChanged)
    Q_PROPERTY(bool hasPackage READ hasPackage NOTIFY modeChanged)
    Q_PROPERTY(wl::SymbolChoiceListModel* standardSymbols READ standardSymbols CONSTANT)
    Q_PROPERTY(wl::SymbolChoiceListModel* customSymbols READ customSymbols CONSTANT)
    Q_PROPERTY(wl::SymbolChoiceListModel* packageSymbols READ packageSymbols CONSTANT)
    Q_PROPERTY(bool customSymbolsLoaded READ customSymbolsLoaded NOTIFY customSymbolsLoadedChanged)

public:
    explicit WaypointSymbolPickerViewModel(QObject* parent = nullptr);
    ~WaypointSymbolPickerViewModel() override;

    void classBegin() override { }
    // Chooses the first tab and reads the custom symbols and the package.
    void componentComplete() override;

    const QString& mode() const { return m_mode; }
    void setMode(const QString& mode);
    const QString& packageFolder() const { return m_packageFolder; }
    void setPackageFolder(const QString& folder);
    const QString& customSymbolsDirectory() const { return m_customSymbolsDirectory; }
    void setCustomSymbolsDirectory(const QString& directory);
    const QString& selectedSymbol() const { return m_selectedSymbol; }
    void setSelectedSymbol(const QString& reference);
    const QString& selectedTab() const { return m_selectedTab; }
    void setSelectedTab(const QString& tab);
    QStringList availableTabs() const;
    bool showsTabs() const { return m_mode == u"both"; }
    bool needsLargeFrame() const { return m_mode != u"standardOnly" || hasPackage(); }
    bool hasPackage() const { return !m_packageFolder.isEmpty(); }
    SymbolChoiceListModel* standardSymbols() { return &m_standard; }
    SymbolChoiceListModel* customSymbols() { return &m_custom; }
    SymbolChoiceListModel* packageSymbols() { return &m_package; }
    bool customSymbolsLoaded() const { return m_customLoaded; }

    // A tap on a cell: the value becomes the cell's reference, and `chosen` tells the
    // caller when that changed it. The value the picker opens with is never reported.
    Q_INVOKABLE void choose(const QString& reference);

    // The tab a picker opens on.
    static QString firstTab(const QString& mode, const QString& reference, bool hasPackage);
    // Every catalogue name in plain text order (capitals first).
    static QStringList catalogueNames();
    // The ".bmp" files (any letter case) of the package's "symbols" folder, sorted; none
    // when it cannot be listed.
    static QStringList packageSymbolFiles(const QString& packageFolder);
    // The custom symbols whose picture file exists, sorted by name without regard to case.
    struct CustomSymbol {
        QUuid id;
        QString name;
    };
    static QList<CustomSymbol> existingCustomSymbols(const QString& directory);

signals:
    void modeChanged();
    void selectedSymbolChanged();
    void chosen(const QString& reference);
    void selectedTabChanged();
    void customSymbolsLoadedChanged();
    // The package and custom grids have been read.
    void loaded();

private:
    static QCoro::Task<> load(QPointer<WaypointSymbolPickerViewModel> self, QString directory, QString package);

    QString m_mode = QStringLiteral("standardOnly");
    QString m_packageFolder;
    QString m_customSymbolsDirectory;
    QString m_selectedSymbol;
    QString m_selectedTab = QStringLiteral("Standard");
    bool m_complete = false;
    bool m_customLoaded = false;
    std::unique_ptr<SymbolReferenceLookup> m_symbols;
    SymbolChoiceListModel m_standard;
    SymbolChoiceListModel m_custom;
    SymbolChoiceListModel m_package;
};

} // namespace wl
