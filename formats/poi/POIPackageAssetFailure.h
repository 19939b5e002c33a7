#pragma once

#include <QString>

#include <exception>

namespace wl {

enum class POIPackageAsset { image, audio };

// How the lines below name the rider's picture or sound: by its file name in quotes, or, for
// a file that a package keeps under a number of its own (which tells the rider nothing), as
// the point's picture or sound.
QString describePOIPackageAssetFile(POIPackageAsset asset, const QString& fileName);

// One line of a package's "not everything went in" list: the point, the kind of file it
// lost, and, where the rider can mend it, what became of the file and what to do, with
// the error's own description after it as the detail.
QString describePOIPackageAssetFailure(const QString& point, POIPackageAsset asset, const std::exception_ptr& error);

// The same line for a file that was refused before anything read it: the file as named
// above, then `why` ("lies outside the folders that may be read").
QString describePOIPackageAssetFailure(
    const QString& point, POIPackageAsset asset, const QString& fileName, const QString& why);

// The same words without the point and kind, for an alert about the one point being edited.
QString describePOIPackageAssetError(const std::exception_ptr& error);

} // namespace wl
