// SPDX-License-Identifier: MIT
// Fuzzes the reading of interface-unit payloads: any bytes, plain or as a
// JSON object with a field, give either a reason or a reading within its
// row's range (numbers) or 0 or 1 (on/off readings).
#include "platform/interface_unit/link/unit_payload.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the field and the scale; the rest is the payload.
    static const char* const fields[] = {"", "temperature", "contact", "a.b"};
    const std::string field = fields[data[0] & 3];
    const bool celsius = (data[0] & 4) != 0;
    const QByteArray payload(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    QString value, reason;
    if (!payloadValue(payload, field, &value, &reason)) {
        if (reason.isEmpty())
            std::abort();
        return 0;
    }
    int16_t reading = -1;
    const UnitNumber& range = UNIT_READINGS[(data[0] & 16) ? UNIT_HUMIDITY : UNIT_TEMPERATURE].number;
    if (numberReading(value, range, celsius, &reading, &reason) && (reading < range.lowest || reading > range.highest))
        std::abort();
    reading = -1;
    if (flagReading(value, (data[0] & 8) ? "false" : "", &reading, &reason) && reading != 0 && reading != 1)
        std::abort();
    return 0;
}
