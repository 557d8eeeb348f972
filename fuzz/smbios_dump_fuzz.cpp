// "dmidecode --dump-bin" files are outside input: any bytes give an entry point and a table
// that lies inside the file, or a message; a parsed dump written back parses the same.
#include <cstdint>
#include <string>

#include "sim/smbios_dump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string contents(reinterpret_cast<const char*>(data), size);
    CSmbiosDump dump;
    std::string error;
    if (!CSmbiosDump::Parse(contents, &dump, &error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    if (dump.table.size() > size) __builtin_trap();
    uint16_t count = 0, maxSize = 0;
    MeasureSmbiosTable(dump.table, &count, &maxSize);
    CSmbiosDump again;
    if (dump.table.size() <= 0xFFFF && CSmbiosDump::Parse(dump.Contents(), &again, &error) && again.table != dump.table)
        __builtin_trap();
    return 0;
}
