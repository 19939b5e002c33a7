#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace wl::engine {

// Every device numbers its storages and objects on its own: the first storage is 65537 on
// nearly every MTP device, and two devices hand out the same object handles. The C functions
// name storages and objects but no device, so the engine gives out ids of its own, each one
// standing for exactly one (device, device's id) pair, and turns them back on every call.
//
// A device's own id is given out unchanged while no other device holds it, so with one device
// attached the ids are the device's. A clash gets an id from a range counted from
// kFirstAssigned. Storage and object ids are separate spaces. The top-folder parents 0 and
// 0xFFFFFFFF are never translated.
//
// Pairs are kept for the life of the engine, so an id stays valid while its device is away
// and comes back (device numbers are kept across scans); it is refused while the device is
// absent.
class DeviceIdSpaces {
public:
    static constexpr uint32_t kFirstAssigned = 0xF0000000u;

    struct Local {
        int64_t device = 0;
        uint32_t id = 0;
        friend bool operator==(const Local&, const Local&) = default;
    };

    // The devices of the latest scan.
    void setPresent(std::vector<int64_t> deviceIds);
    const std::vector<int64_t>& present() const { return m_present; }
    bool isPresent(int64_t deviceId) const;

    uint32_t storageToEngine(int64_t device, uint32_t storageId) { return m_storages.toEngine(device, storageId); }
    uint32_t objectToEngine(int64_t device, uint32_t objectId) { return m_objects.toEngine(device, objectId); }

    // The device (present now) and its own id for an id given out. A storage id never given out
    // is refused.
    std::optional<Local> storageFromEngine(uint32_t storageId) const;
    // As storageFromEngine; an object id never given out is the device's own id when exactly one
    // device is present, and refused when several are: it could be either device's.
    std::optional<Local> objectFromEngine(uint32_t objectId) const;

private:
    class Space {
    public:
        uint32_t toEngine(int64_t device, uint32_t local);
        std::optional<Local> fromEngine(uint32_t id) const;

    private:
        std::map<std::pair<int64_t, uint32_t>, uint32_t> m_toEngine;
        std::map<uint32_t, Local> m_fromEngine;
        uint32_t m_next = kFirstAssigned;
    };

    std::optional<Local> presentOnly(std::optional<Local> local) const;

    std::vector<int64_t> m_present;
    Space m_storages;
    Space m_objects;
};

} // namespace wl::engine
