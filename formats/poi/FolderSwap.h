#pragma once

#include <QString>

#include <system_error>
#include <utility>

namespace wl {

// Putting a freshly built folder in place of an old one, and removing what is left.
namespace FolderSwap {

// What a replacement expects to find at its target.
enum class Expect {
    anything, // an item to replace, or none
    existing, // the item it replaces: gone (deleted or renamed meanwhile) is an error
    nothing, // a free name: an item there now (made meanwhile) is an error
};

// Puts `replacement` at `target`. When something is at `target`, the two are exchanged in
// one step, so a reader (or a crash) sees either the old or the new item, never neither;
// the old item is then at `replacement`'s path and the caller removes it. Where the file
// system cannot exchange, the old item is first renamed aside and renamed back if the new
// one cannot take its place. Returns the error of the failed step; when the target is not
// as `expect` says, ENOENT or EEXIST, and nothing is moved.
std::error_code replace(const QString& target, const QString& replacement, Expect expect = Expect::anything);

// A name for building an item beside `target` before it replaces it: hidden, in the same
// folder (so that the final rename stays on one file system), and unique, so that it never
// meets an item of the user's or of another build.
QString stagingPath(const QString& target, const QString& purpose);

// Whether `name` is one that stagingPath() gives a POI package (".wlpoi") being saved,
// edited, converted or generated ("save", "edit", "convert", "generate"), or a folder
// staged beside such a staging folder. Never the name of a package or of a user's item.
bool isPackageStagingName(const QString& name);

// Removes the package staging folders that runs which were ended before they finished left
// in `folder` and the folders below it (packages and symbolic links are not entered). Only
// for a moment when no save, edit, conversion or generation of this process can be under
// way: at launch.
void removeLeftoverPackageStaging(const QString& folder);

// Removes a file, a symbolic link (never what it points to) or a folder with its content.
std::error_code removeItem(const QString& path);

// An item being built under a staging name: removed with what it holds when the object
// goes, unless it was moved into place before (then nothing is left at the name).
class StagedItem {
public:
    explicit StagedItem(QString path)
        : m_path(std::move(path))
    {
    }
    ~StagedItem() { removeItem(m_path); }
    StagedItem(const StagedItem&) = delete;
    StagedItem& operator=(const StagedItem&) = delete;

    const QString& path() const { return m_path; }

private:
    QString m_path;
};

// The description of a failed step on a path, for the user's error message.
QString describe(const std::error_code& error, const QString& path);

// The description of a failed replace() of `target` that expected `expect` there.
QString describeReplace(const std::error_code& error, const QString& target, Expect expect);

} // namespace FolderSwap

} // namespace wl
