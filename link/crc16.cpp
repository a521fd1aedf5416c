/*
 * Computes a 16-bit CRC, feeding each byte's bits most significant first.
 */
#include "link/crc16.h"

uint16_t Crc16(const uint8_t *data, size_t length)
{
    uint16_t crc = 0x1021;
    for (size_t i = 0; i < length; ++i) {
        // Each byte enters the register's high half before its eight shifts.
        crc ^= static_cast<uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<uint16_t>(crc << 1 ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}
