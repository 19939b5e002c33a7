/*
 * Defines three exception types, for the device, for the objects on it and for transfers, each
 * holding one case of a variant with the data of that failure. A thrower wraps a payload struct in
 * the exception; a catcher reads code() or asks as<T>() for the payload. The text of what() is
 * stored at construction, so returning it cannot fail. The order of the types in each variant
 * fixes the numbers that code() and what() report.
 */
#pragma once

#include "mtp/DravonExport.h"

#include <QString>
#include <QUuid>

#include <exception>
#include <string>
#include <variant>

namespace dravon {

// Dravon's failures carry no message of their own: the app words them. what() gives the
// generic form "The operation couldn't be completed. (<type> error <case number>.)".
// Each case is a payload type; the case number is its index in `Case`.

class DRAVON_EXPORT MTPError : public std::exception {
public:
    struct DeviceInitializationFailed {
        // An exception_ptr can be null, so test it before rethrowing.
        std::exception_ptr underlying;
    };
    struct DeviceNotFound {};
    struct DeviceDisconnected {};
    struct DeviceBusy {};
    struct DeviceTimeout {};
    struct DeviceNotSupported {};
    // The engine could not look for devices: says nothing about whether one is attached.
    struct ScanFailed {};
    using Case = std::variant<DeviceInitializationFailed, DeviceNotFound, DeviceDisconnected, DeviceBusy,
                              DeviceTimeout, DeviceNotSupported, ScanFailed>;

    explicit MTPError(Case value);
    const Case& value() const { return m_case; }
    // Counts from 0 in the order of `Case`: DeviceNotFound gives 1, ScanFailed 6. A case inserted
    // before others shifts their numbers.
    int code() const { return int(m_case.index()); }
    // Null when another case is held. The pointer leads into this exception and must not outlive
    // it.
    template <typename T>
    const T* as() const { return std::get_if<T>(&m_case); }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    Case m_case;
    // Owns the characters that what() points to, so they last as long as the exception.
    std::string m_what;
};

class DRAVON_EXPORT MTPFileSystemError : public std::exception {
public:
    struct FileNotFound {
        quint32 objectId;
    };
    struct FolderNotFound {
        quint32 objectId;
    };
    struct FileAlreadyExists {
        QString name;
    };
    struct InvalidPath {
        QString path;
        QString reason;
    };
    struct PathTooLong {
        qint64 length;
        qint64 maxLength;
    };
    struct InvalidFileName {
        QString name;
        QString reason;
    };
    struct StorageNotFound {
        // 0 when MTPSession::getRootFiles() is given a device that lists no storage.
        quint32 storageId;
    };
    struct StorageFull {
        quint64 required;
        quint64 available;
    };
    struct PermissionDenied {};
    using Case = std::variant<FileNotFound, FolderNotFound, FileAlreadyExists, InvalidPath, PathTooLong,
                              InvalidFileName, StorageNotFound, StorageFull, PermissionDenied>;

    explicit MTPFileSystemError(Case value);
    const Case& value() const { return m_case; }
    int code() const { return int(m_case.index()); }
    template <typename T>
    const T* as() const { return std::get_if<T>(&m_case); }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    Case m_case;
    std::string m_what;
};

class DRAVON_EXPORT MTPTransferError : public std::exception {
public:
    struct TransferCancelled {
        QUuid taskId;
    };
    struct TransferFailed {
        QString fileName;
        QString reason;
    };
    struct DownloadFailed {
        quint32 objectId;
        QString reason;
    };
    struct UploadFailed {
        QString sourcePath;
        QString reason;
    };
    struct FileTooLarge {
        // In bytes; an upload compares it with MTPConfiguration::maxFileSize.
        quint64 size;
        quint64 maxSize;
    };
    struct InsufficientStorage {
        // In bytes; for an upload, the size of the source file against the free space recorded for
        // the storage in the session's current device.
        quint64 required;
        quint64 available;
    };
    struct DestinationDirectoryDoesNotExist {
        QString path;
    };
    struct FileAlreadyExistsAtDestination {
        QString path;
    };
    struct CorruptedFile {
        QString path;
    };
    struct Timeout {};
    using Case = std::variant<TransferCancelled, TransferFailed, DownloadFailed, UploadFailed, FileTooLarge,
                              InsufficientStorage, DestinationDirectoryDoesNotExist, FileAlreadyExistsAtDestination,
                              CorruptedFile, Timeout>;

    explicit MTPTransferError(Case value);
    const Case& value() const { return m_case; }
    int code() const { return int(m_case.index()); }
    template <typename T>
    const T* as() const { return std::get_if<T>(&m_case); }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    Case m_case;
    std::string m_what;
};

} // namespace dravon
