// Scenario files for instrument-sim: a small line format that scripts a
// sim::Instrument without writing C++.
//
// One directive per line; empty lines and lines starting with '#' are
// skipped. Numbers are decimal or hexadecimal with 0x. <hex> is a run of hex
// byte pairs, spaces allowed ("00 FF FF" or "00FFFF"). A message is what
// follows the first ':' of the line; in it \n, \r, \t, \\ and \xHH are escapes.
// Command names are those of sim::cmdName (QUERY_FW_VER1, CMD_START_TEST,
// BOOT_ERASE, ...) or a number (0x711C for a 0x71 command, 0x19 for a frame
// without frame type).
//
//   version 412                        firmware version (3 characters)
//   legacy-probe silent|answer|refuse  the E0 A2 probe: no answer, E2 A2, or 0B
//   latency <ms>                       before every reply
//   strict on|off                      refuse commands of the wrong length
//   edid <hex>                         one 128-byte block; the first edid line
//                                      replaces the built-in EDID, later ones add blocks
//   edid-file <path>                   a binary file of 128-byte blocks (relative
//                                      paths: to the scenario file's folder)
//   dpcd <address> <hex>               DPCD bytes from the address on
//   link-status <hex>                  the 28-byte link status
//   link-training ok|fail
//   log-capacity <bytes>
//   device-type <n>                    QUERY_DEVICE_TYPE's answer (0 a source, 1 a sink)
//   link-info <hex>                    QUERY_LINK_INFO's block (17 bytes, or fewer to
//                                      test the host; at most 251)
//   hdcp-status <word>                 QUERY_HDCP_STATUS's word (0x00FF authenticated,
//                                      0x0100 CP required, ... 0x1000 generic error)
//   audio-status <hex>                 QUERY_AUDIO_STATUS's 13 bytes
//   aux-threshold <mVpp>               CMD_AUX_TEST passes at or above this level
//   test <id> <result> [options] [: message]
//                                      adds a result to the script of test <id>
//   default-test <result> [options] [: message]
//                                      adds a result to the script of tests without one
//   else <result> [options] [: message]
//                                      adds a result to the branch taken when the operator's
//                                      answer to the last question differs from expect=
//   log [: text]                       adds a log entry (text and a NUL) to the last result
//   log-hex <hex>                      adds raw log bytes to the last result
//   text <ms> [arg=N] : message        a text frame that many ms after the start
//   text-on <command> [before|after] [arg=N] [nth=N] [times=N] : message
//                                      a text frame around replies (times=0: always)
//   fault <command> <kind> [nth=N] [times=N] [ms=N] [pieces=N,N,...] [gap=MS]
//                          [bytes=<hex>] [n=N] [code=N]
//       kinds: nack, wrong-code (code=), silence, hang-up, delay (ms=),
//              bad-checksum, split (pieces=, gap=), garbage (bytes=), zeros (n=)
//
// <result>: passed, failed, skipped, timeout, question (code 4), intermediate
// (code 5), proceed (code 6), question7 (code 7), or a code number.
// Result options: step=N substep=N extra=N expect=N (the answer the question
// expects: 1 yes, 0 no) delay=MS (the result comes that late) overflow (the
// log overflowed) log=<hex>.
#pragma once

#include "sim/instrument.h"

#include <istream>
#include <optional>
#include <string>

namespace sim {

// Applies the directives to the instrument. On the first bad line returns
// false with "line N: what is wrong" in error. baseDir resolves relative
// file names. Files (the scenario, edid-file) are read only when they are
// regular files of a sane size; *fileRefused says a failure was such a file
// rather than a bad line.
bool applyScenario(Instrument &inst, std::istream &in, std::string *error,
                   const std::string &baseDir = {}, bool *fileRefused = nullptr);
bool applyScenarioFile(Instrument &inst, const std::string &path, std::string *error,
                       bool *fileRefused = nullptr);

// A command by name (as cmdName gives it) or by number.
std::optional<Cmd> cmdFromName(const std::string &name);

} // namespace sim
