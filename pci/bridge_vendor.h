// Vendor ids that the bridge tables list under another vendor's.
#pragma once

// ALi's two vendor ids share one device list.
inline int CanonicalBridgeVendor(int vendorId) { return vendorId == 0x10B9 ? 0x1025 : vendorId; }
