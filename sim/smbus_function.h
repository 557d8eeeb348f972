// A PCI function that carries SMBus host controller register blocks: the configuration
// registers that place each block in I/O space and switch it on, as the chip defines them,
// and the blocks mapped wherever those registers put them.
#pragma once

#include <array>
#include <memory>

#include "sim/pci_function.h"
#include "sim/smbus_host.h"
#include "sim/smbus_segment.h"

enum class SmbusHostKind : uint8_t { IchAux, Ich, Buffered, Amd, Nvidia, Ali, Sis };

// A configuration bit; reg 0 means none.
struct SmbusConfigBit {
    uint8_t reg;
    uint8_t mask;
};

// Where a host block decodes: (dword at reg & mask) + offset, size ports. reg 0: no block.
struct SmbusWindow {
    uint8_t reg;
    uint16_t mask;
    uint16_t offset;
    uint16_t size;
};

struct SmbusWritableBits {
    uint8_t reg;
    uint8_t count;
    uint8_t mask;
};

struct SmbusFunctionModel {
    const char* name;
    SmbusHostKind kind;
    SmbusWindow windows[2];
    SmbusConfigBit decode;      // the blocks decode only while it is set (and the base is not 0)
    SmbusConfigBit hostEnable;  // the host runs transactions only while it is set
    SmbusWritableBits writable[4];
};

class CSimSmbusFunction : public CSimPciFunction {
public:
    CSimSmbusFunction(PciAddress address, const SmbusFunctionModel& model);
    ~CSimSmbusFunction() override;

    void AfterWrite(uint8_t reg) override;
    void Attach(CSimBoard& board) override;

    const SmbusFunctionModel& Model() const { return model; }
    // The segment behind a block: the board's for the first, the function's own for a second
    // port (nothing is attached there unless a test puts it there).
    CSmbusSegment& Segment(int window);
    // The host of a block (null before the board is complete).
    CSimSmbusHost* Host(int window) const { return blocks[window].host.get(); }
    // The port the block decodes at now; 0 while it does not.
    uint16_t DecodedBase(int window) const { return blocks[window].mapped; }

private:
    class CWindow;
    struct Block {
        std::unique_ptr<CSimSmbusHost> host;
        std::unique_ptr<CWindow> window;
        uint16_t mapped = 0;
    };
    bool ConfigBitSet(const SmbusConfigBit& bit) const;
    void UpdateDecode();

    const SmbusFunctionModel& model;
    std::array<Block, 2> blocks;
    CSmbusSegment ownSegment;
};

// The models by board-file name, or null.
const SmbusFunctionModel* FindSmbusFunctionModel(const std::string& name);
const SmbusFunctionModel* SmbusFunctionModels(int* count);
