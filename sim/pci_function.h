// One simulated PCI function: 256 bytes of configuration space with per-bit write masks and
// write-one-to-clear bits, and hooks for the behaviour a chip model adds (hiding functions,
// decoding base address registers, mapping register blocks).
#pragma once

#include <array>
#include <cstdint>
#include <string>

class CSimBoard;

struct PciAddress {
    int bus = 0, device = 0, function = 0;
    bool operator<(const PciAddress& o) const {
        return bus != o.bus ? bus < o.bus : device != o.device ? device < o.device : function < o.function;
    }
    bool operator==(const PciAddress& o) const = default;
    std::string Text() const;  // "00:1f.3"
    static bool Parse(const std::string& text, PciAddress* address);
};

class CSimPciFunction {
public:
    explicit CSimPciFunction(PciAddress address);
    virtual ~CSimPciFunction() = default;

    const PciAddress& Address() const { return address; }

    // Configuration cycles as the host bridge forwards them: reg is dword-aligned, byteEnables
    // says which of the four bytes a write carries.
    virtual uint32_t ReadConfig(uint8_t reg);
    virtual void WriteConfig(uint8_t reg, uint32_t value, uint8_t byteEnables);

    // A hidden function does not answer configuration cycles (reads all ones).
    bool Visible() const { return visible; }
    void SetVisible(bool v) { visible = v; }

    // The whole space as loaded (power-on values) and the masks; models adjust them.
    std::array<uint8_t, 256> config{};
    std::array<uint8_t, 256> writable{};
    std::array<uint8_t, 256> clearOnWrite{};  // status bits cleared by writing one

    uint8_t Byte(int reg) const { return config[reg & 0xFF]; }
    uint16_t Word(int reg) const { return static_cast<uint16_t>(Byte(reg) | Byte(reg + 1) << 8); }
    uint32_t Dword(int reg) const { return Word(reg) | static_cast<uint32_t>(Word(reg + 2)) << 16; }
    void SetByte(int reg, uint8_t v) { config[reg & 0xFF] = v; }
    void SetWord(int reg, uint16_t v) { SetByte(reg, v & 0xFF); SetByte(reg + 1, v >> 8); }
    void SetDword(int reg, uint32_t v) { SetWord(reg, v & 0xFFFF); SetWord(reg + 2, v >> 16); }
    void SetWritable(int reg, int count, uint8_t mask);

    // Generic writable bits of a type 0 header: command, latency, interrupt line, and the
    // bits of each BAR above its size. Called by the board loader after the bytes are set.
    void SetDefaultMasks();

    // Called after a write landed, with the dword register written.
    virtual void AfterWrite(uint8_t reg) {}
    // Called once when the board is complete (map I/O blocks, memory windows).
    virtual void Attach(CSimBoard& board) { this->board = &board; }

protected:
    CSimBoard* board = nullptr;

private:
    PciAddress address;
    bool visible = true;
};
