#pragma once
#include <array>
#include <cstddef>
#include <span>

// Value names that the register field decoders pick by a bit field of the
// byte. Each list has one entry for every value its field can take, so an
// index masked to the field's width is always inside the list. The texts are
// the names as this decoder defines them, spelling included: decoded logs
// must read the same from one version to the next.
namespace DpcdValueNames {

using List = std::span<const char *const>;

// Bounded look-up: an index past the end of a list gives "RESERVED".
inline const char *Label(List list, unsigned index)
{
    return index < list.size() ? list[index] : "RESERVED";
}

// Bits 2:0. The set has no label numbered 2, so value 2 is named here as
// reserved rather than taking a neighbour's label.
inline constexpr std::array<const char *, 8> FauxTestPatternNames = {
    "0 (No test pattern)", "1 (D10.2 w/o scrambling)", "2 (RESERVED)",
    "3 (Symbol Error Measurement)", "4 (PRBS7)", "5 (RESERVED)",
    "6 (RESERVED)", "7 (RESERVED)"};

// Bit 0.
inline constexpr std::array<const char *, 2> HpdEventNames = {
    "HPD Long Pulse (Default)", "IRQ_HPD"};

// Bits 3:0.
inline constexpr std::array<const char *, 16> AudioSampleRateNames = {
    "32 kHz", "44.1 kHz", "48 kHz", "88.2 kHz", "96 kHz", "176.4 kHz", "192 kHz",
    "RESERVED", "RESERVED", "RESERVED", "RESERVED", "RESERVED", "RESERVED",
    "RESERVED", "RESERVED", "RESERVED"};

// Bits 7:4.
inline constexpr std::array<const char *, 16> AudioChannelCountNames = {
    "1 Channel", "2 Channel", "3 Channel", "4 Channel", "5 Channel", "6 Channel",
    "7 Channel", "8 Channel", "RESERVED", "RESERVED", "RESERVED", "RESERVED",
    "RESERVED", "RESERVED", "RESERVED", "RESERVED"};

// Bits 3:0.
inline constexpr std::array<const char *, 16> AudioPeriodNames = {
    "Unused", "3 Samples", "6 Samples", "12 Samples", "24 Samples", "48 Samples",
    "96 Samples", "192 Samples", "384 Samples", "768 Samples", "1536 Samples",
    "RESERVED", "RESERVED", "RESERVED", "RESERVED", "RESERVED"};

// Bits 2:1.
inline constexpr std::array<const char *, 4> PortTypeNames = {
    "0 (DisplayPort)", "1 (VGA, Or analog over DVI-I)", "2 (DVI or HDMI)", "3 (Other)"};

// Bits 1:0.
inline constexpr std::array<const char *, 4> TrainingPatternNames11 = {
    "0 (Not in progress)", "1 (Pattern 1)", "2 (Pattern 2)", "3 (RESERVED)"};

// Bits 1:0.
inline constexpr std::array<const char *, 4> TrainingPatternNames12 = {
    "0 (Not in progress)", "1 (Pattern 1)", "2 (Pattern 2)", "3 (Pattern 3)"};

// Bits 3:2.
inline constexpr std::array<const char *, 4> LinkQualPatternNames11 = {
    "0 (Not transmitted)", "1 (D10.2 test pattern)",
    "2 (Symbol Error Rate measurement)", "3 (PRB7)"};

// Bits 2:0.
inline constexpr std::array<const char *, 8> LinkQualPatternNames12 = {
    "0 (Not transmitted)", "1 (D10.2 test pattern)",
    "2 (Symbol Error Rate measurement)", "3 (PRBS7)", "4 (80 bit custom pattern)",
    "5 (HBR2 Compiance EYE pattern", "6 (RESERVED)", "7 (RESERVED)"};

// Bits 7:6.
inline constexpr std::array<const char *, 4> SymbolErrorSelNames = {
    "0 (Disparity and Illegal Symbol)", "1 (Disparity)", "2 (Illegal symbol)",
    "3 (RESERVED)"};

// Bits 1:0.
inline constexpr std::array<const char *, 4> TestPatternNames = {
    "0 (No pattern)", "1 (Color ramp)", "2 (B&W Vertical lines)", "3 (Color square)"};

// Bits 2:1.
inline constexpr std::array<const char *, 4> ColorFormatNames = {
    "0 (RGB)", "1 (YCbCr 4:2:2)", "2 (YCbCr 4:4:4)", "3 (RESERVED)"};

// Bit 3.
inline constexpr std::array<const char *, 2> DynamicRangeNames = {"VESA", "CEA"};

// Bit 4.
inline constexpr std::array<const char *, 2> CoefficientNames = {"ITU601", "ITU709"};

// Bits 7:5.
inline constexpr std::array<const char *, 8> BitDepthNames = {
    "0 (6 bits)", "1 (8 bits)", "2 (10 bits)", "3 (12 bits)", "4 (16 bits)",
    "5 (RESERVED)", "6 (RESERVED)", "7 (RESERVED)"};

// Bits 1:0.
inline constexpr std::array<const char *, 4> PhyTestPatternNames11 = {
    "0 (None selected)", "1 (D10.2 w/o scrambling)", "2 (Symbol error measurement)",
    "3 (PRBS7)"};

// Bits 2:0.
inline constexpr std::array<const char *, 8> PhyTestPatternNames12 = {
    "0 (None selected)", "1 (D10.2 w/o scrambling)", "2 (Symbol error measurement)",
    "3 (PRBS7)", "4 (80 bit custom)", "5 (HBR2 Compliance EYE patter)",
    "6 (RESERVED)", "7 (RESERVED)"};

// Bits 1:0.
inline constexpr std::array<const char *, 4> SetPowerNames11 = {
    "0 (RESERVED)", "1 (D0, Normal Op)", "2 (D3, Power down)", "3 (RESERVED)"};

// Bits 2:0.
inline constexpr std::array<const char *, 8> SetPowerNames12 = {
    "0 (RESERVED)", "1 (D0, Normal Op)", "2 (D3, Power down)", "3 (RESERVED)",
    "4 (RESERVED)", "5 (D3, AUX powered)", "6 (RESERVED)", "7 (RESERVED)"};

// Bits 7:6.
inline constexpr std::array<const char *, 4> FauxSymbolErrorSelNames = {
    "Disparity and Illegal symbol error", "Disparity error", "Illegal symbol error",
    "RESERVED"};

} // namespace DpcdValueNames
