#pragma once
// The option vector and its parsing.

#include <string>

#include "core/engine_state.h"

namespace kestal {

// Reads the option slots of engine.params into engine.view (which starts as the engine's starting
// view) and engine.settings: the scene name of slot 1, then each slot that starts with "/" or "-".
// Opens no file: the run sequence resolves the data source next. Unknown options are ignored.
void ParseEngineParams(Engine& engine);
// Reads the number after the option letter; deletes every blank of the slot first.
double ParseOptionNumber(std::string& slot);
DrawMode SetDrawModeCode(int n);
void FillClockRecord(CalendarRecord& record);
// Days since 2000-01-01 12:00 UT of the record's local time, zoneHours east of Greenwich; sets the
// record's leap-year flag.
double DayNumberOf(CalendarRecord& record, double zoneHours);
void UseDcwGeometry(ViewSpec& view);
void Use50mGeometry(ViewSpec& view);
void UseBesselEllipsoid(ViewSpec& view);

} // namespace kestal
