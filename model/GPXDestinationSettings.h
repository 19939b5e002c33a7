#pragma once

#include "model/RawEnum.h"
#include "model/StorageTarget.h"

#include <QString>

namespace wl {

// Where on the navigator the import wizard writes its output.
struct GPXDestinationSettings {
    // The model's standard folder, or a folder of the user's naming.
    class FolderMode {
    public:
        enum class Kind { custom, standard };

        static FolderMode custom(QString folderName) { return { Kind::custom, std::move(folderName) }; }
        static FolderMode standard() { return { Kind::standard, {} }; }

        Kind kind() const { return m_kind; }
        // The folder name (custom only).
        const QString& folderName() const { return m_folderName; }

        friend bool operator==(const FolderMode&, const FolderMode&) = default;

    private:
        FolderMode(Kind kind, QString folderName)
            : m_kind(kind)
            , m_folderName(std::move(folderName))
        {
        }

        Kind m_kind;
        QString m_folderName;
    };

    // One output file, or one per content kind.
    enum class FileSplitting { singleFile, perContentType };

    StorageTarget storageTarget;
    FolderMode folderMode;
    FileSplitting fileSplitting;
};

template <> struct RawEnumTraits<GPXDestinationSettings::FileSplitting> {
    static constexpr std::array<std::pair<GPXDestinationSettings::FileSplitting, const char16_t*>, 2> cases { {
        { GPXDestinationSettings::FileSplitting::singleFile, u"singleFile" },
        { GPXDestinationSettings::FileSplitting::perContentType, u"perContentType" },
    } };
};

inline size_t qHash(GPXDestinationSettings::FileSplitting splitting, size_t seed = 0)
{
    return rawValueHash(splitting, seed);
}

} // namespace wl
