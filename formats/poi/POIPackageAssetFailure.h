#pragma once

#include <QString>

#include <exception>

namespace wl {

enum class POIPackageAsset { image, audio };

// One line of a package's "not everything went in" list: the point, the kind of file it
// lost, and, where the rider can mend it, what became of the file and what to do, with
// the error's own description after it as the detail.
QString describePOIPackageAssetFailure(const QString& point, POIPackageAsset asset, const std::exception_ptr& error);

// The same words without the point and kind, for an alert about the one point being edited.
QString describePOIPackageAssetError(const std::exception_ptr& error);

} // namespace wl
