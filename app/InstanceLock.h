#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace wl {

// One run of the application per user data folder. At launch a run removes what earlier
// runs left in its folders (the working folders of saves, conversions, imports and uploads),
// which would be the working folders of a run still going if two ran on the same folders.
//
// The lock is the system's own lock on a hidden file in each folder, taken without waiting
// and kept until the object goes: the system lets go of it when the process ends in any
// way, so a run that crashed or was killed never keeps the next one out.
class InstanceLock {
public:
    enum class Outcome {
        // This run holds every folder.
        claimed,
        // Another live run holds a folder (heldFolder() says which).
        heldByAnotherRun,
        // A folder could not be made or locked (a folder without write permission): no
        // other run can be ruled out, so nothing of the folders may be cleaned up.
        notPossible,
    };

    // The hidden file in each folder that carries the lock.
    static inline const QString fileName = QStringLiteral(".wanderloom-running");

    // Takes the lock of each folder in turn (made with its parents when missing); stops at
    // the first folder that is not claimed and lets go of the ones taken before it.
    explicit InstanceLock(const QStringList& folders);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Outcome outcome() const { return m_outcome; }
    bool isClaimed() const { return m_outcome == Outcome::claimed; }
    // Whether this run holds `folder` (one of the folders given, as given or the same path).
    bool holds(const QString& folder) const;
    // The folder that was not claimed; empty when all were.
    QString failedFolder() const { return m_failedFolder; }

private:
    void letGo();

    Outcome m_outcome = Outcome::claimed;
    QString m_failedFolder;
    QStringList m_folders;
    std::vector<int> m_descriptors;
};

} // namespace wl
