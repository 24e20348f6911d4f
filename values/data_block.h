// SPDX-License-Identifier: GPL-3.0-or-later
// The data block: the program's constant items as one text ("item," after item; a quoted item
// may hold commas), read from the front one item at a time. The read position is
// data_reader().position: the two read operations move it, data_reset puts it back to the start.
#pragma once

#include "values/rt_string.h"

#include <cstdint>

struct DataBlock {
    const char* text; // no terminator
    int32_t length;
};

// The read position's record: the byte offset of the next item. Program thread only.
struct DataReader {
    int32_t position = 0;
};
DataReader& data_reader();
// Back to the first item (the program restart).
void data_reset();

// Reads the next item as text into target (rts_assign). Past the last item, or with a
// character after a closing quote: error 4 and target empty. Nothing while an error is pending.
void data_read_string(const DataBlock& block, RtString* target);

// Reads the next item as a number checked against the target type (type code bits: size
// & 0x1FF, unsigned 0x10000000, floating point 0x20000000). Returns 0 on error: 4 past the
// last item; 2 on a character that is not part of a number and 6 on overflow, both putting
// data_reader().position back to the item's start. Returns 0 while an error is pending.
long double data_read_number(const DataBlock& block, uint32_t type_code);

// A numeric item as scanned: the value is d1.d2d3... x 10^exponent for decimal digits.
struct DigitRecord {
    char digits[256];
    uint16_t digit_count;
    int64_t exponent;
    bool negative;
    uint8_t radix; // 0 decimal, 1 hexadecimal, 2 octal
};

enum DataScanResult : int {
    data_scan_ok = 0,
    data_scan_too_many_digits = 1,
    data_scan_no_item = 2,
    data_scan_bad_character = 3,
};

// Scans the item at pointer into record and moves pointer past it (past its comma). On a
// result other than data_scan_ok the pointer is left wherever the scan stopped.
int data_scan_number(const DataBlock& block, int32_t& pointer, DigitRecord& record);

// Converts a scanned item; false on overflow (value then 0).
bool num_from_digits(const DigitRecord& record, long double& value);
