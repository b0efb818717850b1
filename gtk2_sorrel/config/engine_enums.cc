/*
 * Enters the names of the enumerations held by GUI settings in the process-wide enum registry. One
 * template does the work for each type, keyed by its typeid name.
 */
#include "config/engine_enums.h"

#include <typeinfo>

#include "kiln/enumwriter.h"

namespace {

// Values and names pair up by position, so both lists need the same order and length. A type
// already registered is left as it is, which lets the caller run more than once.
template <typename T>
void
reg (std::vector<int> const& values, std::vector<std::string> const& names)
{
	Kiln::EnumWriter& ew = Kiln::EnumWriter::instance ();
	if (!ew.is_registered (typeid (T).name ())) {
		ew.register_distinct (typeid (T).name (), values, names);
	}
}

} // namespace

void
register_engine_enums ()
{
	using namespace SORREL;
	reg<ScreenSaverMode> ({ InhibitNever, InhibitWhileRecording, InhibitAlways },
			      { "InhibitNever", "InhibitWhileRecording", "InhibitAlways" });
	reg<WaveformScale> ({ Linear, Logarithmic }, { "Linear", "Logarithmic" });
	reg<WaveformShape> ({ Traditional, Rectified }, { "Traditional", "Rectified" });
	reg<ClockDeltaMode> ({ NoDelta, DeltaEditPoint, DeltaOriginMarker },
			     { "NoDelta", "DeltaEditPoint", "DeltaOriginMarker" });
	reg<VUMeterStandard> ({ VUStandardMinus2dBu, VUStandard0dBu, VUStandardPlus4dBu, VUStandardPlus8dBu },
			      { "VUStandardMinus2dBu", "VUStandard0dBu", "VUStandardPlus4dBu", "VUStandardPlus8dBu" });
	reg<MeterLineUp> ({ LineUp24, LineUp20, LineUp18, LineUp15 },
			  { "LineUp24", "LineUp20", "LineUp18", "LineUp15" });
}
