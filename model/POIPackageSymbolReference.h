#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>
#include <variant>

namespace wl {

// The symbol that marks a package waypoint, with its text form as stored in the
// package's waypoints.gpx:
//   garminStandard   a name of the navigator's symbol set, as is ("Flag, Blue")
//   libraryCustom    "Custom:" + the custom symbol's UUID (upper case when written)
//   packageEmbedded  "Package:" + the file name of a symbol in the package's "symbols" folder
class POIPackageSymbolReference {
public:
    enum class Kind { garminStandard, libraryCustom, packageEmbedded };

    static POIPackageSymbolReference garminStandard(const QString& name) { return { GarminStandard { name } }; }
    static POIPackageSymbolReference libraryCustom(const QUuid& uuid) { return { LibraryCustom { uuid } }; }
    static POIPackageSymbolReference packageEmbedded(const QString& filename)
    {
        return { PackageEmbedded { filename } };
    }

    // Reads the text form. Every text gives a reference: one that is neither
    // "Custom:" + a valid UUID nor "Package:" + a name is a standard symbol name.
    static POIPackageSymbolReference fromEncoded(QStringView text);

    QString encoded() const;

    Kind kind() const { return Kind(m_value.index()); }
    // The payload of each case; nothing for the other cases.
    std::optional<QString> standardName() const;
    std::optional<QUuid> customSymbolId() const;
    std::optional<QString> packageFileName() const;

    friend bool operator==(const POIPackageSymbolReference&, const POIPackageSymbolReference&) = default;

private:
    struct GarminStandard {
        QString name;
        friend bool operator==(const GarminStandard&, const GarminStandard&) = default;
    };
    struct LibraryCustom {
        QUuid uuid;
        friend bool operator==(const LibraryCustom&, const LibraryCustom&) = default;
    };
    struct PackageEmbedded {
        QString filename;
        friend bool operator==(const PackageEmbedded&, const PackageEmbedded&) = default;
    };
    using Value = std::variant<GarminStandard, LibraryCustom, PackageEmbedded>;

    POIPackageSymbolReference(Value value)
        : m_value(std::move(value))
    {
    }

    Value m_value;

    friend size_t qHash(const POIPackageSymbolReference& reference, size_t seed);
};

// The case's position, then the payload.
size_t qHash(const POIPackageSymbolReference& reference, size_t seed = 0);

} // namespace wl
