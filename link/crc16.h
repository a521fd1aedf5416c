#pragma once
// CRC-16 that protects a flash block on its way to the boot loader:
// polynomial 0x1021, initial value 0x1021, most significant bit first,
// no reflection, no final XOR.
#include <cstddef>
#include <cstdint>

uint16_t Crc16(const uint8_t *data, size_t length);
