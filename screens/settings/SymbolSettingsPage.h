#pragma once

#include "screens/common/FileChooser.h"
#include "symbols/SymbolSettingsViewModel.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace wl {

class Settings;

// Hosts the "Symbols" page of the settings window: owns its SymbolSettingsViewModel, made
// over the application's symbol extractor, settings and symbol pictures, and asks the
// window's file chooser for the folder of the navigator maker's app when the model wants it.
//
// Lives on the GUI thread.
class SymbolSettingsPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A SymbolSettingsViewModel (QML reaches its properties and commands by name).
    Q_PROPERTY(QObject* viewModel READ viewModelObject CONSTANT)
    // The window's file chooser: an object that implements FileChooser; not owned. Without
    // one the folder request ends as cancelled.
    Q_PROPERTY(QObject* fileChooser READ fileChooserObject WRITE setFileChooserObject NOTIFY fileChooserChanged)

public:
    explicit SymbolSettingsPage(QObject* parent = nullptr);
    // Over the given services; their chooseFolder is replaced by the page's chooser.
    explicit SymbolSettingsPage(SymbolSettingsViewModel::Services services, QObject* parent = nullptr);
    ~SymbolSettingsPage() override;

    SymbolSettingsViewModel* viewModel() const { return m_viewModel.get(); }
    QObject* viewModelObject() const { return m_viewModel.get(); }

    QObject* fileChooserObject() const { return m_chooser.object(); }
    void setFileChooserObject(QObject* chooser) { m_chooser.set(chooser); emit fileChooserChanged(); }

signals:
    void fileChooserChanged();
    // The chooser answered (or the page goes, which ends a request still waiting).
    void folderAnswered();

private:
    QCoro::Task<std::optional<QString>> askForFolder(SymbolSettingsViewModel::TreadAppPanel panel);

    FileChooserHandle m_chooser;
    std::unique_ptr<SymbolSettingsViewModel> m_viewModel;
};

} // namespace wl
