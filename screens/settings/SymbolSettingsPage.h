#pragma once

#include "symbols/SymbolSettingsViewModel.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace wl {

class Settings;

// Hosts the "Symbols" page of the settings window: owns its SymbolSettingsViewModel, made
// over the application's symbol extractor, settings and symbol pictures, and lets the page's
// folder dialog answer the model's request for the navigator maker's app.
//
// Lives on the GUI thread.
class SymbolSettingsPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A SymbolSettingsViewModel (QML reaches its properties and commands by name).
    Q_PROPERTY(QObject* viewModel READ viewModelObject CONSTANT)

public:
    explicit SymbolSettingsPage(QObject* parent = nullptr);
    // Over the given services; their chooseFolder is replaced by the page's dialog.
    explicit SymbolSettingsPage(SymbolSettingsViewModel::Services services, QObject* parent = nullptr);
    ~SymbolSettingsPage() override;

    SymbolSettingsViewModel* viewModel() const { return m_viewModel.get(); }
    QObject* viewModelObject() const { return m_viewModel.get(); }

    // The dialog's answers to folderRequested.
    Q_INVOKABLE void chooseFolder(const QUrl& folder);
    Q_INVOKABLE void dismissFolderDialog();

signals:
    // The model asks for the folder of a copy of the maker's app.
    void folderRequested(const QString& prompt, const QString& message, const QUrl& startFolder);
    void folderAnswered(const QString& path, bool chosen);

private:
    QCoro::Task<std::optional<QString>> askForFolder(SymbolSettingsViewModel::TreadAppPanel panel);

    std::unique_ptr<SymbolSettingsViewModel> m_viewModel;
};

} // namespace wl
