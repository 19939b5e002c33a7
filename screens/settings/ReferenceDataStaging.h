#pragma once

#include "formats/trip/ReferenceTripManager.h"

#include <QString>

#include <memory>

namespace wl {

// Lets the preparation of a navigator build its new reference data in a private folder
// beside the stored data and put it in place in one step, so that a preparation that fails
// halfway leaves the navigator's earlier data exactly as it was, never a mix of old and new.
//
//   <Application Support>/.ReferenceTripsStaging/<UUID>/ReferenceTrips/<device folder>/
//
// The staging folder starts as a copy of the navigator's stored folder (files the new
// preparation does not rewrite are kept, as a preparation in place would keep them); the
// staging manager() is handed to the extraction and the store; commit() exchanges the two
// folders. The staging folder is removed with the object, whatever happened.
//
// Synchronous file work: callers run it off the GUI thread.
class ReferenceDataStaging {
public:
    // Throws ReferenceTripError(invalidDeviceId) for an id that names no folder of its own,
    // std::runtime_error when the staging folder cannot be made or the stored data cannot be
    // copied.
    ReferenceDataStaging(const ReferenceTripManager& stored, QString deviceId);
    ~ReferenceDataStaging();
    ReferenceDataStaging(const ReferenceDataStaging&) = delete;
    ReferenceDataStaging& operator=(const ReferenceDataStaging&) = delete;

    // The manager over the staging folder.
    ReferenceTripManager& manager() { return *m_manager; }
    QString stagedDirectory() const;

    // Puts the staged folder in the place of the stored one. Throws std::runtime_error when
    // it cannot; the stored folder is then as it was.
    void commit();

private:
    QString m_deviceId;
    QString m_root;
    QString m_target;
    std::unique_ptr<ReferenceTripManager> m_manager;
};

} // namespace wl
