// The north-bridge name tables: vendors, devices (with their graphics bus and reader) and
// the revisions that set a revision text or a different name.
#pragma once

#include <cstddef>

#include "pci/memory_readers.h"

enum class GraphicsBusKind { None, Agp, PciExpress };

// How IdentifyNorthBridge answers for a vendor's devices.
enum class VendorResult {
    Never,      // named in the dispatcher itself: 0 even for a known device
    WhenKnown,  // 1 for a device of the table
    Always,     // 1 for every device of the vendor
};

struct NorthBridgeVendor {
    int vendorId;
    const char* name;
    VendorResult result;
};

struct NorthBridgeModel {
    int vendorId;
    int deviceId;
    const char* model;
    GraphicsBusKind bus;
    NorthBridgeReader reader;  // null: names only
    int memoryType;            // set before the reader; -1 leaves it
    int notHostBridge;
};

struct NorthBridgeRevision {
    int vendorId;
    int deviceId;
    int revision;
    const char* revisionText;  // null leaves the "%X" text
    const char* model;         // null keeps the device's name
};

const NorthBridgeVendor* FindNorthBridgeVendor(int vendorId);
const NorthBridgeModel* FindNorthBridgeModel(int vendorId, int deviceId);
const NorthBridgeRevision* FindNorthBridgeRevision(int vendorId, int deviceId, int revision);
