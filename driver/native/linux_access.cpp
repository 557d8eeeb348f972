/*
 * Carries out the native backend's primitives with Linux system calls and x86 port instructions.
 * Open gives a descriptor that the read, write and memory calls use until Close; the memory calls
 * also map the pages they need through Map and unmap them before they return. EnablePorts must
 * succeed before any port access, because the processor faults port instructions from a process
 * without the privilege. On other processors the port and counter calls compile to fixed results.
 */
#include "driver/native/linux_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#include <x86intrin.h>
#define PULSMARK_X86 1
#endif

CLinuxAccess::CLinuxAccess(std::string r) : root(std::move(r)) {}

CLinuxAccess::~CLinuxAccess() = default;

std::string CLinuxAccess::Machine() {
#ifndef PULSMARK_X86
    // Matches no machine name NativeRefusal accepts, and is worded to complete its message "this
    // one is ...".
    return "a machine this build has no port instructions for";
#else
    struct utsname name {};
    return ::uname(&name) == 0 ? name.machine : "unknown";
#endif
}

bool CLinuxAccess::Root() { return ::geteuid() == 0; }

int CLinuxAccess::EnablePorts() {
#ifdef PULSMARK_X86
    // The privilege belongs to the calling thread and passes to threads it starts afterwards, so
    // this has to run before a thread that does port I/O is created.
    return ::iopl(3) == 0 ? 0 : errno;
#else
    return ENOSYS;
#endif
}

uint32_t CLinuxAccess::PortIn(uint16_t port, int size) {
#ifdef PULSMARK_X86
    if (size == 1) return inb(port);
    if (size == 2) return inw(port);
    if (size == 4) return inl(port);
#endif
    // Reached for a width other than 1, 2 or 4, and for every width without x86.
    return 0xFFFFFFFFu;
}

void CLinuxAccess::PortOut(uint16_t port, int size, uint32_t value) {
#ifdef PULSMARK_X86
    // These functions take the value first and the port second, the reverse of this method's
    // order.
    if (size == 1) outb(static_cast<uint8_t>(value), port);
    if (size == 2) outw(static_cast<uint16_t>(value), port);
    if (size == 4) outl(value, port);
#endif
}

// The argument is ignored: the counter read is that of whichever processor the thread is running
// on.
uint64_t CLinuxAccess::Tsc(int) {
#ifdef PULSMARK_X86
    return __rdtsc();
#else
    return 0;
#endif
}

int CLinuxAccess::Open(const std::string& path, bool write) {
    // O_SYNC: the memory device then maps uncached, as registers need.
    int fd = ::open((root + path).c_str(), (write ? O_RDWR | O_SYNC : O_RDONLY) | O_CLOEXEC);
    // The error is negated because 0 is a valid descriptor and could not signal failure.
    return fd >= 0 ? fd : -errno;
}

int CLinuxAccess::Read(int handle, uint64_t offset, void* data, uint32_t size) {
    // pread takes the offset with each call, so the handle's own position plays no part. The count
    // can be smaller than size, as at the end of a file.
    ssize_t n = ::pread(handle, data, size, static_cast<off_t>(offset));
    return n >= 0 ? static_cast<int>(n) : -errno;
}

int CLinuxAccess::Write(int handle, uint64_t offset, const void* data, uint32_t size) {
    ssize_t n = ::pwrite(handle, data, size, static_cast<off_t>(offset));
    return n >= 0 ? static_cast<int>(n) : -errno;
}

void CLinuxAccess::Close(int handle) { ::close(handle); }

volatile uint8_t* CLinuxAccess::Map(int handle, uint64_t address, uint32_t size, bool write, size_t* length,
                                    void** base) {
    const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    // mmap needs a page-aligned offset, so the range grows to whole pages and the result is moved
    // forward again. With 4096-byte pages, address 0x1FFE and size 4 give first 0x1000, length
    // 0x2000 and a pointer 0xFFE past *base. Callers must unmap *base, not the returned pointer.
    const uint64_t first = address & ~(page - 1);
    *length = static_cast<size_t>((address + size - first + page - 1) & ~(page - 1));
    *base = ::mmap(nullptr, *length, PROT_READ | (write ? PROT_WRITE : 0), MAP_SHARED, handle,
                   static_cast<off_t>(first));
    if (*base == MAP_FAILED) return nullptr;
    return static_cast<volatile uint8_t*>(*base) + (address - first);
}

bool CLinuxAccess::ReadMemory(int handle, uint64_t address, void* data, uint32_t size) {
    size_t length = 0;
    void* base = nullptr;
    volatile uint8_t* p = Map(handle, address, size, false, &length, &base);
    if (!p) return false;
    auto* out = static_cast<uint8_t*>(data);
    // For address 0x1002 and size 7 the loops read two single bytes, the doubleword at 0x1004 and
    // one last byte.
    uint32_t i = 0;
    // Doublewords where aligned (registers answer whole), bytes around them.
    for (; i < size && ((address + i) & 3); ++i) out[i] = p[i];
    for (; i + 4 <= size; i += 4) {
        uint32_t word = *reinterpret_cast<volatile uint32_t*>(p + i);
        std::copy_n(reinterpret_cast<const uint8_t*>(&word), 4, out + i);
    }
    for (; i < size; ++i) out[i] = p[i];
    ::munmap(base, length);
    return true;
}

bool CLinuxAccess::WriteMemoryDword(int handle, uint64_t address, uint32_t value) {
    // An unaligned doubleword might not reach the device as one access, so it is refused before
    // anything is mapped.
    if (address & 3) return false;
    size_t length = 0;
    void* base = nullptr;
    volatile uint8_t* p = Map(handle, address, 4, true, &length, &base);
    if (!p) return false;
    *reinterpret_cast<volatile uint32_t*>(p) = value;
    ::munmap(base, length);
    return true;
}

std::vector<std::string> CLinuxAccess::List(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = ::opendir((root + path).c_str());
    if (!dir) return names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    // readdir promises no order; sorting gives callers the same sequence for the same entries.
    std::sort(names.begin(), names.end());
    return names;
}

// readlink adds no terminator, so the length comes from its result.
std::string CLinuxAccess::Link(const std::string& path) {
    char target[PATH_MAX];
    ssize_t n = ::readlink((root + path).c_str(), target, sizeof(target) - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : "";
}
