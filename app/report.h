// The identification report: everything detection found, for people (text) and for scripts
// (JSON), with the program's own field names as keys.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

class CSystem;
class CCpuInfo;
class CPciBus;
class CChipset;
class CSmbus;
class CPllManager;
class CDmiInfo;

using ReportJson = nlohmann::ordered_json;

ReportJson ReportProcessors(const CCpuInfo& cpu);
ReportJson ReportPciDevices(const CPciBus& bus);
ReportJson ReportChipset(const CChipset& chipset);
ReportJson ReportSmbus(const CSmbus& smbus);
ReportJson ReportPll(const CPllManager& manager);
ReportJson ReportSmbios(const CDmiInfo& dmi);

// The whole report. failure is the text of the message that stopped start-up, or null;
// stage says how far start-up came, so sections after a failure are left out.
struct ReportFailure {
    std::string caption;
    std::string message;
    std::string cause;  // why the failed step failed; empty when it did not say
};
ReportJson BuildReport(const CSystem* system, const ReportFailure* failure);
