/*
 * Builds a file manager model on a simulated navigator and gives tests short ways to drive and
 * inspect it. The constructor describes both storages before it makes the model and hands it the
 * device access; connect() then waits for the connection task to end. The lookups read the model's
 * current items on each call and keep no copy, so their answers follow the folder listed at that
 * moment.
 */
#pragma once

#include "screens/filemanager/FileManagerViewModel.h"
#include "tests/device/DeviceServiceFixture.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <memory>

namespace wl::test {

// A file manager model over a simulated navigator in a private home folder: the navigator
// holds two storages ("internal" and "sdcard").
class FileManagerFixture {
public:
    static constexpr quint32 kCardStorage = 131073;

    FileManagerFixture()
    {
        device.navigator.description()["storages"]
            = QJsonArray { SimulatedNavigator::storage(SimulatedNavigator::kStorage, "Internal Storage", "internal"),
                  SimulatedNavigator::storage(kCardStorage, "Removable", "sdcard") };
        QDir(device.navigator.root()).mkpath(QStringLiteral("sdcard"));
        model = std::make_unique<FileManagerViewModel>();
        // The deleter does nothing because the device fixture keeps ownership of the service; a
        // normal one would free it twice.
        model->setDeviceAccess(std::shared_ptr<GarminDeviceService>(device.service.get(), [](GarminDeviceService*) {}),
            simulatedNavigatorClients(device.navigator.root()));
    }

    // Connects the model to the navigator (which must be activated).
    void connect() { awaitTask(model->connectDevice(device.device())); }

    QStringList names() const
    {
        QStringList result;
        for (const FileManagerItem& item : model->items())
            result.append(item.name);
        return result;
    }

    QSet<QString> nameSet() const
    {
        const QStringList list = names();
        return QSet<QString>(list.begin(), list.end());
    }

    const FileManagerItem* row(const QString& name) const
    {
        for (const FileManagerItem& item : model->items()) {
            if (item.name == name)
                return &item;
        }
        return nullptr;
    }

    // Names that are not listed are skipped, so they shrink the selection without an error.
    void select(const QStringList& names)
    {
        QSet<QString> ids;
        for (const QString& name : names) {
            if (const FileManagerItem* item = row(name))
                ids.insert(item->id);
        }
        model->setSelectedItemIds(ids);
    }

    qsizetype listings() const { return device.navigator.operations(QStringLiteral("list")).size(); }

    QString home() const { return QDir::homePath(); }

    // Declared before the model so that it is destroyed after it: the model holds an unowned
    // pointer to its service.
    DeviceServiceFixture device;
    std::unique_ptr<FileManagerViewModel> model;
};

} // namespace wl::test
