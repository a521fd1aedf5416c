#pragma once
// What File > Save Report puts into the page: the report-data dialog's
// texts, the versions, the time and every test record in id order.
#include "cts/htm_support.h"

#include <array>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

class UCTSTest;

namespace cts {

// Texts in Windows-1252, as typed: they are HTML-escaped on the way in.
struct TestReportData {
    std::string DutDeviceName, DutModel, DutSerial, DutDriver;
    std::string RefModel, RefSerial, RefDriver;
    std::string Comments;
    std::array<char, 3> InstrumentVersion {};
    std::string ProgramVersion;
    std::tm LocalTime {};
};

// The equipment's firmware version "a.b.c", or empty while any of its
// characters is 0 (none read yet, or the last query failed).
std::string InstrumentVersionText(const std::array<char, 3> &version);

std::unique_ptr<HtmSupport> BuildTestReport(const TestReportData &data, std::vector<const UCTSTest *> records);

} // namespace cts
