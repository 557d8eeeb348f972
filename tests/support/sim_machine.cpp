/*
 * Plays the operating system's side for a driver under test, answering its file, port and memory
 * requests from a simulated board. Open turns a path into a record with a kind and hands out a
 * number for it; Read and Write look that number up and pass the record to Transfer, which acts by
 * kind. Configuration files go on through KernelConfig to the board's ports. The list of PCI
 * functions is taken once, in the constructor, and both List and Open rely on it.
 */
#include "support/sim_machine.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "driver/native/native_memory.h"
#include "driver/native/sysfs_pci.h"

namespace {

// The brackets mark the active mode, so this text reports that lockdown is off.
constexpr const char* kLockdownText = "[none] integrity confidentiality\n";

}  // namespace

CSimMachine::CSimMachine(CSimBoard& b) : board(b) {
    // What the kernel found at boot: functions the firmware hid stay unlisted.
    for (const auto& [address, function] : board.Pci().Functions()) {
        // A function that becomes visible later is still missing from both lists, so Open answers
        // -ENOENT for its configuration file, and only port accesses can reach it.
        if (!function->Visible()) continue;
        std::string name = CSysfsPci::Name(address.bus, address.device, address.function);
        functions.push_back(name);
        listed[name] = address;
    }
}

uint32_t CSimMachine::PortIn(uint16_t port, int size) {
    uint32_t value = 0;
    board.PortIn(port, size, &value);
    // Logged after the access so the entry holds the value read, which stays 0 if the board
    // supplies none. KernelConfig talks to the board directly, so its port accesses never appear
    // in this log.
    ports.push_back({false, port, size, value});
    return value;
}

void CSimMachine::PortOut(uint16_t port, int size, uint32_t value) {
    ports.push_back({true, port, size, value});
    board.PortOut(port, size, value);
}

// Performs one configuration access the way the kernel would, as an address write to 0xCF8
// followed by a data access. A null value asks for a read; a write returns 0. The counter lets a
// test tell these accesses from the driver's own.
uint32_t CSimMachine::KernelConfig(const PciAddress& f, int offset, int size, const uint32_t* value) {
    ++kernelConfigAccesses;
    // Bit 31 enables the cycle and the offset is cut to a doubleword. For 00:1f.3 at offset 0x42
    // this gives 0x8000FB40, and the low two bits select data port 0xCFE.
    const uint32_t address = 0x80000000u | f.bus << 16 | f.device << 11 | f.function << 8 | (offset & 0xFC);
    board.PortOut(0xCF8, 4, address);
    const uint16_t data = static_cast<uint16_t>(0xCFC + (offset & 3));
    if (value) {
        board.PortOut(data, size, *value);
        return 0;
    }
    uint32_t read = 0;
    board.PortIn(data, size, &read);
    return read;
}

// Returns the number of bytes moved or a negative errno value, as a system call would. Reads and
// writes share this path, so data is filled on a read and consumed on a write.
int CSimMachine::Transfer(const File& file, uint64_t offset, uint8_t* data, uint32_t size, bool write) {
    switch (file.kind) {
        case Kind::Config: {
            // A configuration file ends at 256 bytes: starting beyond that moves nothing, and a
            // request across the end is shortened.
            if (offset >= 256) return 0;
            size = std::min<uint32_t>(size, static_cast<uint32_t>(256 - offset));
            // The kernel's split of a configuration file access: a byte to reach an even
            // offset, a word to reach a doubleword, doublewords, then a word and a byte.
            uint32_t done = 0;
            while (done < size) {
                const uint64_t at = offset + done;
                const uint32_t left = size - done;
                // Eight bytes from offset 1 go as a byte at 1, a word at 2, a doubleword at 4 and
                // a byte at 8. No access crosses a doubleword, which the four data ports could not
                // express.
                int width = (at & 1) || left == 1 ? 1 : ((at & 3) || left < 4) ? 2 : 4;
                uint32_t value = 0;
                if (write) {
                    std::memcpy(&value, data + done, static_cast<size_t>(width));
                    KernelConfig(file.function, static_cast<int>(at), width, &value);
                } else {
                    value = KernelConfig(file.function, static_cast<int>(at), width, nullptr);
                    std::memcpy(data + done, &value, static_cast<size_t>(width));
                }
                done += static_cast<uint32_t>(width);
            }
            return static_cast<int>(size);
        }
        case Kind::Msr: {
            // The file offset is the register number, not a byte position, so only a full 8-byte
            // value makes sense.
            if (size != 8) return -EINVAL;
            uint64_t value = 0;
            if (write) std::memcpy(&value, data, 8);
            bool ok = write ? board.WriteMsr(file.cpu, static_cast<uint32_t>(offset), value)
                            : board.ReadMsr(file.cpu, static_cast<uint32_t>(offset), &value);
            if (!ok) return -EIO;  // the register faults
            if (!write) std::memcpy(data, &value, 8);
            return 8;
        }
        case Kind::Memory:
            // Physical memory is written one doubleword at a time; another size is answered with
            // -EFAULT before the board is touched.
            if (write) return size == 4 && WriteMemoryDword(0, offset, *reinterpret_cast<uint32_t*>(data)) ? 4 : -EFAULT;
            return board.ReadPhysical(offset, data, size) ? static_cast<int>(size) : -EFAULT;
        case Kind::Text: {
            if (write) return -EACCES;
            // Reading at or past the end gives 0, which ends a caller's read loop.
            if (offset >= file.text.size()) return 0;
            size = std::min<uint32_t>(size, static_cast<uint32_t>(file.text.size() - offset));
            std::memcpy(data, file.text.data() + offset, size);
            return static_cast<int>(size);
        }
    }
    return -EINVAL;
}

// The open mode is ignored: a write to a text file is refused later, in Transfer.
int CSimMachine::Open(const std::string& path, bool) {
    File file{Kind::Text, {}, 0, ""};
    const std::string devices = std::string(CSysfsPci::kDevices) + "/";
    int cpu = 0;
    char tail[8] = {};
    // A function name such as 0000:00:1f.3 is 12 characters long. The size check comes first so
    // that the comparison position lies within the path.
    if (path.rfind(devices, 0) == 0 && path.size() > devices.size() + 12 &&
        path.compare(devices.size() + 12, std::string::npos, "/config") == 0) {
        auto it = listed.find(path.substr(devices.size(), 12));
        if (it == listed.end()) return -ENOENT;
        file = {Kind::Config, it->second, 0, ""};
    } else if (std::sscanf(path.c_str(), "/dev/cpu/%d/%7s", &cpu, tail) == 2 && std::string(tail) == "msr") {
        if (!board.Processor(cpu)) return -ENOENT;
        file = {Kind::Msr, {}, cpu, ""};
    } else if (path == "/dev/mem") {
        if (memoryDeviceRefused) return -EPERM;
        file = {Kind::Memory, {}, 0, ""};
    } else if (path == CNativeMemory::kEntryPoint || path == CNativeMemory::kTable) {
        // The text is produced at open time and kept with the handle, so later reads through it
        // see one consistent copy even if the board's memory changes. An empty result means the
        // board has no such table, and the file does not exist.
        file.text = path == CNativeMemory::kTable ? FirmwareTable() : FirmwareEntryPoint();
        if (file.text.empty()) return -ENOENT;
    } else if (path == "/sys/kernel/security/lockdown") {
        file.text = kLockdownText;
    } else {
        return -ENOENT;
    }
    // Numbers only count up, so a handle is not given out twice.
    files[nextHandle] = file;
    return nextHandle++;
}

std::string CSimMachine::FirmwareEntryPoint() {
    // As the kernel finds it at boot: the first anchor on a paragraph of the F segment.
    const struct { const char* anchor; size_t size; } kAnchors[] = {{"_SM3_", 24}, {"_SM_", 31}, {"_DMI_", 15}};
    for (uint64_t at = 0xF0000; at < 0x100000; at += 16) {
        // Room for 32 bytes covers the longest entry point, 31 bytes. An unreadable paragraph is
        // skipped and the search goes on.
        char bytes[32] = {};
        if (!board.ReadPhysical(at, bytes, sizeof(bytes))) continue;
        for (const auto& a : kAnchors)
            if (std::memcmp(bytes, a.anchor, std::strlen(a.anchor)) == 0) return std::string(bytes, a.size);
    }
    return "";
}

std::string CSimMachine::FirmwareTable() {
    const std::string entry = FirmwareEntryPoint();
    if (entry.empty()) return "";
    // Joins little-endian bytes from the highest down: 34 12 becomes 0x1234. The cast to uint8_t
    // keeps a byte of 0x80 or more from being sign-extended over the others.
    auto le = [&entry](size_t at, int bytes) {
        uint64_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(entry[at + static_cast<size_t>(i)]);
        return v;
    };
    const bool sm3 = entry.compare(0, 5, "_SM3_") == 0;
    // An _SM_ entry carries the older _DMI_ structure at offset 16, so one pair of offsets serves
    // both: the length is at 6 or 22, the address at 8 or 24. The _SM3_ form has its own fields,
    // with a 64-bit address.
    const size_t dmi = entry.compare(0, 4, "_SM_") == 0 ? 16 : 0;
    const uint64_t address = sm3 ? le(0x10, 8) : le(dmi + 8, 4);
    const uint64_t length = sm3 ? le(0x0C, 4) : le(dmi + 6, 2);
    std::string table(length, '\0');
    // The table is all or nothing: if the range cannot be read in full, the result is empty and
    // Open reports the file as absent.
    if (!board.ReadPhysical(address, table.data(), static_cast<uint32_t>(length))) return "";
    return table;
}

int CSimMachine::Read(int handle, uint64_t offset, void* data, uint32_t size) {
    auto it = files.find(handle);
    return it == files.end() ? -EBADF : Transfer(it->second, offset, static_cast<uint8_t*>(data), size, false);
}

int CSimMachine::Write(int handle, uint64_t offset, const void* data, uint32_t size) {
    auto it = files.find(handle);
    // Copied because Transfer takes a writable pointer. This happens before the handle is checked,
    // so data must hold size bytes even for an unknown handle.
    std::vector<uint8_t> bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return it == files.end() ? -EBADF : Transfer(it->second, offset, bytes.data(), size, true);
}

bool CSimMachine::ReadMemory(int, uint64_t address, void* data, uint32_t size) {
    return board.ReadPhysical(address, data, size);
}

bool CSimMachine::WriteMemoryDword(int, uint64_t address, uint32_t value) {
    return board.WritePhysicalDword(address, value);
}

std::vector<std::string> CSimMachine::List(const std::string& path) {
    if (path == CSysfsPci::kDevices) return functions;
    if (path == CSysfsPci::kBuses) {
        std::set<std::string> buses;
        // The first seven characters are domain and bus, 0000:00 for 0000:00:1f.3. The set merges
        // functions on the same bus and sorts the names.
        for (const auto& [name, address] : listed) buses.insert(name.substr(0, 7));
        return {buses.begin(), buses.end()};
    }
    return {};
}

std::string CSimMachine::Link(const std::string&) { return ""; }  // no kernel driver is bound
