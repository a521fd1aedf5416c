#pragma once
// The three groups of tests the instrument runs: their tab captions, the
// base added to a row number to make the test id sent on the wire, and the
// test names as Windows-1252 texts. Also which connection diagram an HDCP
// test shows.
#include <string>
#include <vector>

namespace cts {

struct TestGroup {
    const char *Caption; // the tab's caption
    int Base;            // test id = Base + row number (1-based)
    const std::vector<std::string> &Names;
};

// "Link layer tests", "HDCP Tests (for receivers)", "HDCP Tests (for repeaters)".
const std::vector<TestGroup> &TestGroups();

// Index of the connection diagram for a test id; -1 for none (link-layer
// tests and ids outside the HDCP groups).
int ConnectionPictureForId(int id);

} // namespace cts
