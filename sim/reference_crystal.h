// The crystal the simulated board's clock generators and chipset PLLs run from.
#pragma once

constexpr double kCrystalMhz = 14.31818;
