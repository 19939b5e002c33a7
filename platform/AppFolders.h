#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace wl {

// Where the application keeps its files on this computer.
class AppFolders {
public:
    // The library: the generic data location with "Wanderloom" appended.
    static QString applicationSupport();
    // Downloads from the navigator: the generic cache location (the temporary folder when
    // there is none) with "WanderloomMTPTrips" appended.
    static QString downloadFolder();
    // A fresh private folder for one operation's temporary work, removed with the object.
    // Throws std::runtime_error when no folder can be made.
    static std::unique_ptr<QTemporaryDir> makeTemporaryFolder(const QString& purpose);
};

} // namespace wl
