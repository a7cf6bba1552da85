/*
 * Checks the local clock reading by setting a time zone with a known offset and comparing with UTC
 * from the system clock.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/clock.h"

namespace kestal {
namespace {

// Runs the test in a fixed time zone and puts the old one back.
class TimeZone {
public:
    // The old value is copied into a string before it is replaced, as the pointer from getenv need
    // not survive setenv. The setting belongs to the whole process, hence the restoring
    // destructor.
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) saved_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZone() {
        if (saved_) ::setenv("TZ", saved_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    // Empty when TZ was not set at all, which the destructor answers by removing the variable
    // again.
    std::optional<std::string> saved_;
};

TEST(LocalNow, IsTheLocalTimeOfTheZone) {
    struct Case {
        const char* zone;
        int hoursEast;
    };
    // POSIX zone strings count hours west of Greenwich as positive, so "JST-9" lies 9 hours east.
    for (const Case c : {Case{"JST-9", 9}, Case{"UTC0", 0}, Case{"EST5", -5}}) {
        TimeZone zone(c.zone);
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::time_t before = std::time(nullptr);
            const LocalTime now = LocalNow();
            if (std::time(nullptr) / 60 != before / 60) continue; // a minute turned; read again
            std::tm utc{};
            ::gmtime_r(&before, &utc);
            // Adding 24 keeps the sum from going negative: 3 h UTC in EST gives (3 - 5 + 24) % 24
            // = 22.
            EXPECT_EQ(now.hour, (utc.tm_hour + c.hoursEast + 24) % 24) << c.zone;
            EXPECT_EQ(now.minute, utc.tm_min) << c.zone;
            EXPECT_GE(now.month, 1);
            EXPECT_LE(now.month, 12);
            EXPECT_GE(now.day, 1);
            EXPECT_LE(now.day, 31);
            EXPECT_GE(now.dayOfWeek, 0);
            EXPECT_LE(now.dayOfWeek, 6);
            EXPECT_GE(now.millisecond, 0);
            EXPECT_LE(now.millisecond, 999);
            // West of Greenwich the local year may still be the old one early on 1 January UTC.
            EXPECT_GE(now.year, 1900 + utc.tm_year - 1);
            break;
        }
    }
}

} // namespace
} // namespace kestal
