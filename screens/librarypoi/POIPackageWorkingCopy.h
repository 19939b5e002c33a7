#pragma once

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>

namespace wl {

// One edit of a POI package carried out on a copy of it. The copy is a hidden folder beside
// the package whose files are second names (hard links) of the package's own, or copies
// where the file system has no hard links. Pictures, sounds and symbols are attached to the
// copy, the copy is saved, and only then does it take the package's place, in one step.
// So an edit that fails anywhere (an asset that cannot be encoded, a full disk) leaves the
// package exactly as it was, even where a new asset has the file name of an old one.
//
// The store writes assets by renaming a finished file into place, which gives the copy a
// new file and never changes the bytes the package's own name points to.
//
// The folder that is left over (the copy after a failure, the old package after a commit)
// is removed when the value goes.
class POIPackageWorkingCopy {
public:
    // Copies the package folder; off the caller's thread. Throws POIPackageStoreError.
    static QCoro::Task<std::shared_ptr<POIPackageWorkingCopy>> make(QUrl packageURL);

    ~POIPackageWorkingCopy();
    POIPackageWorkingCopy(const POIPackageWorkingCopy&) = delete;
    POIPackageWorkingCopy& operator=(const POIPackageWorkingCopy&) = delete;

    const QUrl& packageURL() const { return m_packageURL; }
    QUrl url() const { return QUrl::fromLocalFile(m_path); }

    // Puts the saved copy in place of the package. Throws POIPackageStoreError; the package
    // is then unchanged.
    void commit();

private:
    POIPackageWorkingCopy(QUrl packageURL, QString path);

    QUrl m_packageURL;
    QString m_path;
};

} // namespace wl
