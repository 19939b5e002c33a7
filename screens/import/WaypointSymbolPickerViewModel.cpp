/*
 * Keeps one selected symbol reference and fills the three lists it can be chosen from. The
 * properties set before componentComplete decide the opening tab and what is read: that call fills
 * the standard list at once and starts the load coroutine. The coroutine reads the custom symbols
 * first and the package second, each away from the GUI thread, and fills the matching list once
 * the read is back. Reading starts only from componentComplete, so the folder and directory belong
 * in place before it.
 */
#include "screens/import/WaypointSymbolPickerViewModel.h"

#include "model/POIPackage.h"
#include "platform/ConcurrentTask.h"
#include "platform/UuidText.h"
#include "symbols/CustomSymbolRecords.h"
#include "symbols/CustomSymbolStore.h"
#include "symbols/WaypointSymbolRegistry.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace wl {

WaypointSymbolPickerViewModel::WaypointSymbolPickerViewModel(QObject* parent)
    : QObject(parent)
{
}

WaypointSymbolPickerViewModel::~WaypointSymbolPickerViewModel() = default;

void WaypointSymbolPickerViewModel::setMode(const QString& mode)
{
    // An unknown mode is ignored and the previous one stays, so the rest of the class can compare
    // against three known strings.
    if (mode == m_mode || (mode != u"standardOnly" && mode != u"customOnly" && mode != u"both"))
        return;
    m_mode = mode;
    emit modeChanged();
    // A picker given another mode after it was made starts over on that mode's tab.
    if (m_complete) {
        // Assigned directly rather than through setSelectedTab, so the signal goes out even when
        // the tab stays the same. Going from "both" to "customOnly", for example, lands on
        // "Custom".
        m_selectedTab = firstTab(m_mode, m_selectedSymbol, hasPackage());
        emit selectedTabChanged();
    }
}

void WaypointSymbolPickerViewModel::setPackageFolder(const QString& folder)
{
    if (folder == m_packageFolder)
        return;
    m_packageFolder = folder;
    // modeChanged is also the notify signal of hasPackage, availableTabs and needsLargeFrame,
    // which depend on this folder, so one emit refreshes them together.
    emit modeChanged();
}

void WaypointSymbolPickerViewModel::setCustomSymbolsDirectory(const QString& directory)
{
    if (directory == m_customSymbolsDirectory)
        return;
    m_customSymbolsDirectory = directory;
    emit modeChanged();
}

void WaypointSymbolPickerViewModel::setSelectedSymbol(const QString& reference)
{
    if (reference == m_selectedSymbol)
        return;
    m_selectedSymbol = reference;
    emit selectedSymbolChanged();
}

void WaypointSymbolPickerViewModel::setSelectedTab(const QString& tab)
{
    // "Package" is refused while the package folder is empty, because availableTabs does not list
    // it then.
    if (tab == m_selectedTab || !availableTabs().contains(tab))
        return;
    m_selectedTab = tab;
    emit selectedTabChanged();
}

QStringList WaypointSymbolPickerViewModel::availableTabs() const
{
    QStringList tabs { QStringLiteral("Standard"), QStringLiteral("Custom") };
    if (hasPackage())
        tabs.append(QStringLiteral("Package"));
    return tabs;
}

void WaypointSymbolPickerViewModel::choose(const QString& reference)
{
    if (reference == m_selectedSymbol)
        return;
    // The value is stored and selectedSymbolChanged sent before chosen, so a handler of chosen
    // already finds the new reference in selectedSymbol.
    setSelectedSymbol(reference);
    emit chosen(reference);
}

QString WaypointSymbolPickerViewModel::firstTab(const QString& mode, const QString& reference, bool hasPackage)
{
    if (mode == u"standardOnly")
        return QStringLiteral("Standard");
    if (mode == u"customOnly")
        return QStringLiteral("Custom");
    // The mode has been settled above, so from here only "both" decides by reference. A package
    // reference counts only with a package folder, since its tab would not exist otherwise.
    if (hasPackage && reference.startsWith(WaypointSymbolRegistry::packageReferencePrefix()))
        return QStringLiteral("Package");
    if (reference.startsWith(WaypointSymbolRegistry::customReferencePrefix()))
        return QStringLiteral("Custom");
    return QStringLiteral("Standard");
}

QStringList WaypointSymbolPickerViewModel::catalogueNames()
{
    QStringList names = WaypointSymbolRegistry::nameToIOPName().keys();
    std::sort(names.begin(), names.end()); // by character codes, capitals first
    return names;
}

QStringList WaypointSymbolPickerViewModel::packageSymbolFiles(const QString& packageFolder)
{
    QStringList files;
    const QDir folder(packageFolder + QStringLiteral("/symbols"));
    // Hidden files are listed too. The suffix is what follows the last dot, in lower case:
    // "Camp.BMP" passes, "camp.bmp.txt" does not.
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        // Only files of the package itself: not through a "symbols" folder or a file that
        // links out of it.
        if (entry.suffix().toLower() == u"bmp" && POIPackage::symbolFilePath(packageFolder, entry.fileName()))
            files.append(entry.fileName());
    }
    std::sort(files.begin(), files.end());
    return files;
}

QList<WaypointSymbolPickerViewModel::CustomSymbol> WaypointSymbolPickerViewModel::existingCustomSymbols(
    const QString& directory)
{
    QString error;
    // The error text is dropped: a missing index file gives the same empty list as a library
    // without symbols.
    const std::optional<QByteArray> bytes = CustomSymbolIndex::readFile(directory + QStringLiteral("/index.json"), error);
    if (!bytes)
        return {};
    QList<CustomSymbol> symbols;
    try {
        const CustomSymbolIndex index = CustomSymbolIndex::decode(*bytes);
        for (const CustomSymbolEntry& entry : index.entries) {
            if (QFile::exists(CustomSymbolStore::pngURL(directory, entry.id).toLocalFile()))
                symbols.append({ entry.id, entry.name });
        }
    } catch (const std::exception&) {
        // An unreadable library offers nothing rather than a half-read one.
        return {};
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names that differ only in case compare equal, so "Camp" and "camp" keep their order from the
    // index.
    std::stable_sort(symbols.begin(), symbols.end(),
        [&](const CustomSymbol& a, const CustomSymbol& b) { return collator.compare(a.name, b.name) < 0; });
    return symbols;
}

void WaypointSymbolPickerViewModel::componentComplete()
{
    m_complete = true;
    m_selectedTab = firstTab(m_mode, m_selectedSymbol, hasPackage());
    emit selectedTabChanged();
    // Created here and not in the constructor, because the directory property is known only now.
    m_symbols = std::make_unique<SymbolReferenceLookup>(m_customSymbolsDirectory);

    QList<SymbolChoiceListModel::Choice> standard;
    for (const QString& name : catalogueNames())
        standard.append({ name, name, name, m_symbols->catalogueIconURL(name) });
    m_standard.setChoices(std::move(standard));
    // The directory comes from the lookup, not from the property, so an empty property leads to
    // the library the lookup settled on. The returned task is not kept; the coroutine runs on
    // without it.
    load(this, m_symbols->customSymbolsDirectory(), m_packageFolder);
}

// The parameters are taken by value because they live in the coroutine's frame; references could
// dangle after the first co_await, when the caller has long returned.
QCoro::Task<> WaypointSymbolPickerViewModel::load(
    QPointer<WaypointSymbolPickerViewModel> self, QString directory, QString package)
{
    auto readCustom = [directory] { return existingCustomSymbols(directory); };
    const QList<CustomSymbol> custom = co_await runConcurrently(std::move(readCustom));
    // The view model may have been destroyed during the read. The QPointer is null then, and
    // nothing of it may be touched.
    if (!self)
        co_return;
    QList<SymbolChoiceListModel::Choice> customChoices;
    for (const CustomSymbol& symbol : custom) {
        customChoices.append({ WaypointSymbolRegistry::customReferencePrefix() + uuidTextLower(symbol.id), symbol.name,
            symbol.name, CustomSymbolStore::pngURL(directory, symbol.id) });
    }
    // The list is filled before the flag is set and signalled, so listeners find the symbols in
    // place.
    self->m_custom.setChoices(std::move(customChoices));
    self->m_customLoaded = true;
    emit self->customSymbolsLoadedChanged();

    if (!package.isEmpty()) {
        auto listPackage = [package] { return packageSymbolFiles(package); };
        const QStringList files = co_await runConcurrently(std::move(listPackage));
        // Each co_await needs its own check, as the first one says nothing about the time spent in
        // this read.
        if (!self)
            co_return;
        QList<SymbolChoiceListModel::Choice> packageChoices;
        for (const QString& file : files) {
            // The label loses only the last extension, so "old.camp.bmp" shows as "old.camp",
            // while the reference keeps the full file name.
            const QString label = QFileInfo(file).completeBaseName();
            packageChoices.append({ WaypointSymbolRegistry::packageReferencePrefix() + file, label, label,
                QUrl::fromLocalFile(package + QStringLiteral("/symbols/") + file) });
        }
        self->m_package.setChoices(std::move(packageChoices));
    }
    // Also sent when there is no package or when a list came out empty.
    emit self->loaded();
}

} // namespace wl
