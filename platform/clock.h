#pragma once
// The local date and clock.

namespace kestal {

struct LocalTime {
    int year = 0, month = 0, day = 0, dayOfWeek = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};
LocalTime LocalNow();

} // namespace kestal
