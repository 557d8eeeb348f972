// SMBus host controller models of each family, as PCI functions with their I/O blocks.
// A board file gives the function's configuration bytes and names the model:
//   {"address": "00:1f.3", "model": "ich-smbus", "lspci": {...}}
#include <iterator>

#include "sim/board_file.h"
#include "sim/smbus_function.h"

namespace {

using K = SmbusHostKind;

// Where each chip puts its block, what switches it on, and which configuration bits
// software may change (besides the usual header bits).
constexpr SmbusFunctionModel kSmbusFunctionModels[] = {
    // ICH4 and later (82801DB/EB, 6300ESB, ICH6, ICH7): SMB_BASE at 0x20 (32 ports), HOSTC at
    // 0x40 (bit 0 host enable, bit 1 SMI routing, bit 2 I2C mode).
    {"ich-smbus", K::IchAux, {{0x20, 0xFFE0, 0, 32}, {}}, {0x04, 0x01}, {0x40, 0x01},
     {{0x20, 1, 0xE0}, {0x21, 1, 0xFF}, {0x40, 1, 0x07}, {}}},
    // ICH, ICH0, ICH2, ICH3: no auxiliary registers, 16 ports.
    {"ich0-smbus", K::Ich, {{0x20, 0xFFF0, 0, 16}, {}}, {0x04, 0x01}, {0x40, 0x01},
     {{0x20, 1, 0xF0}, {0x21, 1, 0xFF}, {0x40, 1, 0x07}, {}}},
    // PIIX4 power-management function: SMBBA at 0x90, host enable in SMBHSTCFG (0xD2) bit 0;
    // the host block is the ICH's without the auxiliary registers.
    {"piix4-smbus", K::Ich, {{0x90, 0xFFF0, 0, 16}, {}}, {0xD2, 0x01}, {},
     {{0x90, 1, 0xF0}, {0x91, 1, 0xFF}, {0xD2, 1, 0x0F}, {}}},
    // VIA VT82C596/686: base at 0x90, host configuration 0xD2.
    {"via-smbus", K::Buffered, {{0x90, 0xFFF0, 0, 16}, {}}, {0xD2, 0x01}, {},
     {{0x90, 1, 0xF0}, {0x91, 1, 0xFF}, {0xD2, 1, 0x0F}, {}}},
    // VIA VT82C596 with the base at 0x80 and the host configuration at 0x84.
    {"via-smbus-80", K::Buffered, {{0x80, 0xFFF0, 0, 16}, {}}, {0x84, 0x01}, {},
     {{0x80, 1, 0xF0}, {0x81, 1, 0xFF}, {0x84, 1, 0x0F}, {}}},
    // VIA VT8233/8235/8237: base at 0xD0, host configuration 0xD2.
    {"via8233-smbus", K::Buffered, {{0xD0, 0xFFF0, 0, 16}, {}}, {0xD2, 0x01}, {},
     {{0xD0, 1, 0xF0}, {0xD1, 1, 0xFF}, {0xD2, 1, 0x0F}, {}}},
    // ATI SB200/SB400: base in BAR 0, decoding with the I/O space enable.
    {"ati-smbus", K::Buffered, {{0x10, 0xFFF0, 0, 16}, {}}, {0x04, 0x01}, {},
     {{0x10, 1, 0xF0}, {0x11, 1, 0xFF}, {}, {}}},
    // AMD 756/766/768 PM function: PM I/O base at 0x58 (256 ports), its enable in 0x41 bit 7;
    // the SMBus host at +0xE0.
    {"amd-smbus", K::Amd, {{0x58, 0xFF00, 0xE0, 16}, {}}, {0x41, 0x80}, {},
     {{0x59, 1, 0xFF}, {0x41, 1, 0x80}, {}, {}}},
    // nForce2 and later: two ports at 0x50 and 0x54.
    {"nvidia-smbus", K::Nvidia, {{0x50, 0xFFFC, 0, 64}, {0x54, 0xFFFC, 0, 64}}, {0x04, 0x01}, {},
     {{0x50, 1, 0xC0}, {0x51, 1, 0xFF}, {0x54, 1, 0xC0}, {0x55, 1, 0xFF}}},
    // nForce: the two ports in BARs 0 and 1.
    {"nforce-smbus", K::Nvidia, {{0x10, 0xFFFC, 0, 64}, {0x14, 0xFFFC, 0, 64}}, {0x04, 0x01}, {},
     {{0x10, 1, 0xC0}, {0x11, 1, 0xFF}, {0x14, 1, 0xC0}, {0x15, 1, 0xFF}}},
    // ALi M7101: SMBus I/O enable 0xD1 bit 2, base word at 0xE2, host enable 0xF0 bit 0.
    {"ali-smbus", K::Ali, {{0xE2, 0xFFE0, 0, 32}, {}}, {0xD1, 0x04}, {0xF0, 0x01},
     {{0xD1, 1, 0x04}, {0xE2, 1, 0xE0}, {0xE3, 1, 0xFF}, {0xF0, 1, 0x01}}},
    // SiS 96x SMBus function: base in BAR 4 (0x20), 32 ports.
    {"sis-smbus", K::Sis, {{0x20, 0xFFE0, 0, 32}, {}}, {0x04, 0x01}, {},
     {{0x20, 1, 0xE0}, {0x21, 1, 0xFF}, {}, {}}},
    // SiS 964 LPC bridge: the host in the ACPI block (base at 0x74) at +0xE0.
    {"sis964-lpc", K::Sis, {{0x74, 0xFFF0, 0xE0, 32}, {}}, {}, {},
     {{0x74, 1, 0xF0}, {0x75, 1, 0xFF}, {}, {}}},
    // SiS 965 / 966 LPC bridges: the same at +0xD0.
    {"sis965-lpc", K::Sis, {{0x74, 0xFFF0, 0xD0, 32}, {}}, {}, {},
     {{0x74, 1, 0xF0}, {0x75, 1, 0xFF}, {}, {}}},
};

std::unique_ptr<CSimPciFunction> MakeFunction(const SmbusFunctionModel& model, PciAddress address,
                                              const std::array<uint8_t, 256>& bytes) {
    auto function = std::make_unique<CSimSmbusFunction>(address, model);
    function->config = bytes;
    function->SetDefaultMasks();
    for (const SmbusWritableBits& w : model.writable) {
        if (w.count) function->SetWritable(w.reg, w.count, w.mask);
    }
    return function;
}

}  // namespace

const SmbusFunctionModel* FindSmbusFunctionModel(const std::string& name) {
    for (const SmbusFunctionModel& model : kSmbusFunctionModels) {
        if (name == model.name) return &model;
    }
    return nullptr;
}

const SmbusFunctionModel* SmbusFunctionModels(int* count) {
    *count = static_cast<int>(std::size(kSmbusFunctionModels));
    return kSmbusFunctionModels;
}

void RegisterSmbusControllerModels(CModelRegistry& registry) {
    for (const SmbusFunctionModel& model : kSmbusFunctionModels) {
        registry.pci[model.name] = [&model](PciAddress address, const std::array<uint8_t, 256>& bytes,
                                            const nlohmann::json&, const BoardContext&) {
            return MakeFunction(model, address, bytes);
        };
    }
}
