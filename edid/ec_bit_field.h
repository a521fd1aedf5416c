// Fields made of bit ranges spread over the bytes of a block.
//
// A field is up to four pieces; each piece puts bits [Low, Low + Width) of
// byte Byte (counted from the field's Data) at the value's bits from
// ValueLow up. Every codec reads and writes such fields through these two
// functions, so a field is one row of a table rather than its own shifts
// and masks. Pieces of width 0 are unused; a piece lies within its byte
// (Low + Width at most 8).
#pragma once

#include <cstdint>

struct ECBitPiece {
    int Byte = 0;
    int Low = 0;
    int Width = 0;
    int ValueLow = 0;
};

struct ECBitField {
    ECBitPiece Pieces[4];
};

// The field's value from the bytes at data.
constexpr uint32_t ECReadField(const ECBitField &field, const uint8_t *data)
{
    uint32_t value = 0;
    for (const ECBitPiece &p : field.Pieces) {
        if (p.Width <= 0)
            continue;
        const uint32_t mask = (1u << p.Width) - 1;
        value |= ((static_cast<uint32_t>(data[p.Byte]) >> p.Low) & mask) << p.ValueLow;
    }
    return value;
}

// Stores value into the field's bits; the other bits of the bytes stay.
// Value bits beyond the field are dropped.
constexpr void ECWriteField(const ECBitField &field, uint8_t *data, uint32_t value)
{
    for (const ECBitPiece &p : field.Pieces) {
        if (p.Width <= 0)
            continue;
        const uint32_t mask = ((1u << p.Width) - 1) << p.Low;
        const uint32_t bits = ((value >> p.ValueLow) << p.Low) & mask;
        data[p.Byte] = static_cast<uint8_t>((data[p.Byte] & ~mask) | bits);
    }
}
