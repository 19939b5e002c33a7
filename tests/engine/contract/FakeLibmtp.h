#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace wl::test {

// The libmtp functions that the engine's libmtp back end calls, linked in their place: a few
// devices held in memory that behave as MTP devices do where it matters to the engine. An
// object exists from the moment its description is sent, before its data; a folder may hold
// two objects of one name; the device itself checks no free space.
struct FakeMtpObject {
    uint32_t parent = 0; // 0 for the top folder of the storage
    uint32_t storage = 0;
    std::string name;
    bool folder = false;
    std::string data;
};

struct FakeMtpStorage {
    uint32_t id = 0;
    std::string description;
    uint64_t freeSpace = 0;
    uint64_t maxCapacity = 0;
};

struct FakeMtpDevice {
    uint16_t vendorId = 0x091E;
    uint16_t productId = 0x4E12;
    uint32_t bus = 1;
    uint8_t devnum = 1;
    std::string serialNumber;
    std::string manufacturer = "Garmin";
    std::string model = "zumo XT2";
    std::vector<FakeMtpStorage> storages;
    std::map<uint32_t, FakeMtpObject> objects;
    uint32_t nextObject = 0x100;

    // Scripted faults.
    std::set<std::string> sendFailsAfterCreating; // names whose data transfer fails half-way
    std::set<std::string> listFailsIn; // folder names whose listing the device refuses
    bool unplugged = false; // every call fails at the USB layer

    uint32_t add(uint32_t storage, uint32_t parent, const std::string& name, bool folder, std::string data = {});
    // The object's id by its '/'-separated path on the storage; 0 when absent.
    uint32_t find(uint32_t storage, const std::string& path) const;
    // How many objects of that name the folder holds.
    int count(uint32_t storage, uint32_t parent, const std::string& name) const;
};

class FakeLibmtp {
public:
    static FakeLibmtp& instance();

    std::vector<FakeMtpDevice> devices;
    int openHandles = 0;
    int sendCalls = 0;
    // Runs half-way through every file transfer, before the progress callback is asked.
    std::function<void()> midTransfer;

    void reset();
};

} // namespace wl::test
