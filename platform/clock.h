#pragma once
// The local date and clock.

namespace kestal {

struct LocalTime {
    int year = 0, month = 0, day = 0; // month 1..12, day 1..31
    int dayOfWeek = 0;                // 0 Sunday .. 6 Saturday
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};
LocalTime LocalNow();

} // namespace kestal
