/* Tempo from a stretch of time: the edit range, or the first region
 * pointed at, becomes exactly one bar, as one undo step on the tempo
 * map. GUI thread only. */
#include "controls/choice.h"
#include "kiln/memento_command.h"
#include "sorrel/region.h"
#include "sorrel/session.h"
#include "sorrel/session_undo.h"
#include "sorrel/tempo.h"

#include "config/i18n.h"
#include "editor/editor_context.h"
#include "editor/ops/tempo_bar.h"
#include "lanes/region_view.h"
#include "lanes/selection.h"

using namespace SORREL;

// Runs change between two snapshots of the tempo map, so that undo and redo have both states. The
// session must exist; define_one_bar tests that before it calls.
void
add_tempo_map_command (EditorContext& ed, std::string const& name, std::function<void ()> change)
{
	TempoMap& map = ed.session ()->tempo_map ();
	ed.begin_reversible_command (name);
	XMLNode* before = &map.get_state ();
	change ();
	XMLNode* after = &map.get_state ();
	ed.session ()->undo ().add_command (new MementoCommand<TempoMap> (map, before, after));
	ed.commit_reversible_command ();
}

// Sets the tempo so that start to end lasts one bar of the meter in force at start. At 48000
// samples per second, 96000 samples and 4 divisions per bar give 24000 samples per division, so
// the tempo is 48000 * 60 / 24000 = 120.
void
define_one_bar (EditorContext& ed, samplepos_t start, samplepos_t end)
{
	/* an empty stretch has no tempo */
	Session* session = ed.session ();
	if (!session || end <= start) {
		return;
	}
	TempoMap& map = session->tempo_map ();
	double const divisions = map.meter_at_sample (start).divisions_per_bar ();
	// This refers into the map, so the note type and end tempo are read out before the change
	// alters it.
	TempoSection const& section = map.tempo_section_at_sample (start);
	double const note_type = section.note_type ();
	double const end_npm = section.end_note_types_per_minute ();
	bool const section_here = section.sample () == start;

	bool global = false;
	// The choice is put only while the map holds a single tempo and a single meter; otherwise
	// global stays false.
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
		// Returning before the command is opened keeps a cancel out of the undo history.
		if (answer == 0) {
			return;
		}
		global = answer == 2;
	}

	double const samples_per_division = (double) (end - start) / divisions;
	double const bpm = ((double) session->sample_rate () * 60.0) / samples_per_division;
	add_tempo_map_command (ed, _ ("set tempo from region"), [&] () {
		if (global) {
			map.change_initial_tempo (bpm, note_type, end_npm);
		} else if (section_here) {
			// A tempo that starts on this very sample is changed in place instead of getting a
			// second marker there.
			map.change_existing_tempo_at (start, bpm, note_type, end_npm);
		} else {
			// The same value at both ends gives a steady tempo, not a ramp.
			map.add_tempo (Tempo (bpm, note_type, bpm), 0.0, start, AudioTime);
		}
	});
}

void
use_range_as_bar (EditorContext& ed)
{
	samplepos_t start, end;
	if (ed.get_edit_op_range (start, end)) {
		define_one_bar (ed, start, end);
	}
}

void
set_tempo_from_region (EditorContext& ed)
{
	RegionSelection const rs = ed.get_regions_from_selection_and_entered ();
	if (!ed.session () || rs.empty ()) {
		return;
	}
	boost::shared_ptr<Region> r = rs.front ()->region ();
	define_one_bar (ed, r->position (), r->position () + r->length ());
}
