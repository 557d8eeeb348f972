/*
 * Connects a PCI function's configuration registers to SMBus host blocks in I/O space. Attach
 * builds a host and a window for each block the model describes, and UpdateDecode maps the window
 * where the registers point, checking again after a configuration write. Port accesses reach the
 * host through the window, which passes nothing on while the function is hidden.
 */
#include "sim/smbus_function.h"

#include "sim/ali_smbus_host.h"
#include "sim/amd_smbus_host.h"
#include "sim/intel_smbus_host.h"
#include "sim/nvidia_smbus_host.h"
#include "sim/sim_board.h"
#include "sim/sis_smbus_host.h"

// The block as I/O space sees it: nothing answers while the function is hidden.
class CSimSmbusFunction::CWindow : public CIoDevice {
public:
    CWindow(const CSimSmbusFunction& function, CIoDevice& host) : function(function), host(host) {}
    uint32_t In(uint16_t port, int size) override { return function.Visible() ? host.In(port, size) : 0xFFFFFFFFu; }
    void Out(uint16_t port, int size, uint32_t value) override {
        if (function.Visible()) host.Out(port, size, value);
    }

private:
    const CSimSmbusFunction& function;
    CIoDevice& host;
};

namespace {

std::unique_ptr<CSimSmbusHost> MakeHost(SmbusHostKind kind, CSimClock& clock, CSmbusSegment& segment,
                                        std::function<bool()> enabled) {
    switch (kind) {
    case SmbusHostKind::IchAux:
        return std::make_unique<CSimIntelSmbusHost>(clock, segment, IntelSmbusFeatures{true, true}, enabled);
    case SmbusHostKind::Ich:
        return std::make_unique<CSimIntelSmbusHost>(clock, segment, IntelSmbusFeatures{true, false}, enabled);
    case SmbusHostKind::Buffered:
        return std::make_unique<CSimIntelSmbusHost>(clock, segment, IntelSmbusFeatures{false, false}, enabled);
    case SmbusHostKind::Amd: return std::make_unique<CSimAmdSmbusHost>(clock, segment);
    case SmbusHostKind::Nvidia: return std::make_unique<CSimNvidiaSmbusHost>(clock, segment);
    case SmbusHostKind::Ali: return std::make_unique<CSimAliSmbusHost>(clock, segment, enabled);
    case SmbusHostKind::Sis: return std::make_unique<CSimSisSmbusHost>(clock, segment);
    }
    return nullptr;
}

}  // namespace

CSimSmbusFunction::CSimSmbusFunction(PciAddress address, const SmbusFunctionModel& model)
    : CSimPciFunction(address), model(model) {}

CSimSmbusFunction::~CSimSmbusFunction() {
    // The I/O space was given plain pointers to the windows, so they are unmapped before blocks
    // frees them.
    if (board) {
        for (auto& b : blocks) {
            if (b.window) board->Io().Unmap(b.window.get());
        }
    }
}

CSmbusSegment& CSimSmbusFunction::Segment(int window) {
    return window == 0 && board ? board->Smbus() : ownSegment;
}

bool CSimSmbusFunction::ConfigBitSet(const SmbusConfigBit& bit) const {
    // A mask of several bits needs all of them set; reg 0 means there is no such switch, which
    // counts as on.
    return bit.reg == 0 || (Byte(bit.reg) & bit.mask) == bit.mask;
}

void CSimSmbusFunction::Attach(CSimBoard& b) {
    CSimPciFunction::Attach(b);
    for (int i = 0; i < 2; ++i) {
        if (model.windows[i].reg == 0) continue;
        // The test reads the configuration when it is called, so a change of the enable bit needs
        // no new host.
        auto enabled = [this] { return ConfigBitSet(model.hostEnable); };
        blocks[i].host = MakeHost(model.kind, b.Clock(), Segment(i), enabled);
        blocks[i].window = std::make_unique<CWindow>(*this, *blocks[i].host);
    }
    UpdateDecode();
}

void CSimSmbusFunction::AfterWrite(uint8_t reg) { UpdateDecode(); }

void CSimSmbusFunction::UpdateDecode() {
    if (!board) return;
    const bool on = ConfigBitSet(model.decode);
    for (int i = 0; i < 2; ++i) {
        const SmbusWindow& w = model.windows[i];
        Block& b = blocks[i];
        if (!b.host) continue;
        const uint16_t at = static_cast<uint16_t>(Dword(w.reg) & w.mask);
        // Base 0 means not placed and is tested before the offset is added. With mask 0xFF00 and
        // offset 0xE0, a dword of 0xE401 gives 0xE400 and maps at 0xE4E0.
        const uint16_t wanted = on && at ? static_cast<uint16_t>(at + w.offset) : 0;
        if (wanted == b.mapped) continue;
        board->Io().Unmap(b.window.get());
        b.mapped = wanted;
        if (wanted) {
            // The host subtracts its base from the port to find the register, so it must learn the
            // new base before accesses arrive there.
            b.host->SetBase(wanted);
            board->Io().Map(wanted, w.size, b.window.get());
        }
    }
}
