/* Tempo from a stretch of time: the edit range, or the first region
 * pointed at, becomes exactly one bar, as one undo step on the tempo
 * map. GUI thread only. */
#include "controls/choice.h"
#include "sorrel/region.h"
#include "sorrel/session.h"
#include "sorrel/tempo.h"

#include "config/i18n.h"
#include "editor/editor.h"
#include "lanes/region_view.h"
#include "lanes/selection.h"

using namespace SORREL;

void
Editor::define_one_bar (samplepos_t start, samplepos_t end)
{
	/* an empty stretch has no tempo */
	if (!_session || end <= start) {
		return;
	}
	TempoMap& map = _session->tempo_map ();
	double const divisions = map.meter_at_sample (start).divisions_per_bar ();
	TempoSection const& section = map.tempo_section_at_sample (start);
	double const note_type = section.note_type ();
	double const end_npm = section.end_note_types_per_minute ();
	bool const section_here = section.sample () == start;

	bool global = false;
	if (map.n_tempos () == 1 && map.n_meters () == 1) {
		std::vector<std::string> choices;
		choices.push_back (_ ("Cancel"));
		choices.push_back (_ ("Add new marker"));
		choices.push_back (_ ("Set global tempo"));
		SorrelWidgets::Choice ask (_ ("Define one bar"),
					   _ ("Do you want to set the global tempo or add a new tempo marker?"),
					   choices, true);
		ask.set_default_response (2);
		int const answer = ask.run ();
		if (answer == 0) {
			return;
		}
		global = answer == 2;
	}

	double const samples_per_division = (double) (end - start) / divisions;
	double const bpm = ((double) _session->sample_rate () * 60.0) / samples_per_division;
	add_tempo_map_command (_ ("set tempo from region"), [&] () {
		if (global) {
			map.change_initial_tempo (bpm, note_type, end_npm);
		} else if (section_here) {
			map.change_existing_tempo_at (start, bpm, note_type, end_npm);
		} else {
			map.add_tempo (Tempo (bpm, note_type, bpm), 0.0, start, AudioTime);
		}
	});
}

void
Editor::use_range_as_bar ()
{
	samplepos_t start, end;
	if (get_edit_op_range (start, end)) {
		define_one_bar (start, end);
	}
}

void
Editor::set_tempo_from_region ()
{
	RegionSelection const rs = get_regions_from_selection_and_entered ();
	if (!_session || rs.empty ()) {
		return;
	}
	boost::shared_ptr<Region> r = rs.front ()->region ();
	define_one_bar (r->position (), r->position () + r->length ());
}
