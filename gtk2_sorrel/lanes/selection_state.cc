/* The editor selection's saved form: objects by the engine ids of what
 * they show, never by pointer; regions whose views do not exist yet wait
 * in the pending list of `regions`. */
#include "lanes/selection.h"

#include <set>
#include <utility>

#include "horolog/beats.h"
#include "kiln/string_convert.h"
#include "kiln/xml++.h"
#include "sorrel/automation_list.h"
#include "sorrel/event_type_map.h"
#include "sorrel/location.h"
#include "sorrel/region.h"
#include "sorrel/stripable.h"
#include "tessera/note.h"

#include "lanes/audio_region_view.h"
#include "lanes/automation_line.h"
#include "lanes/automation_time_axis.h"
#include "lanes/public_editor.h"
#include "lanes/region_gain_line.h"
#include "lanes/region_view.h"
#include "lanes/stripable_time_axis.h"

using namespace SORREL;

// Writes the children in a fixed order: lanes, regions, notes, points, ranges, markers; set_state
// walks them in the same order. The node comes from new and is returned by reference, so the
// receiver has to dispose of it or put it into a tree, as SelectionMemento::get_state does.
XMLNode&
Selection::get_state () const
{
	XMLNode* node = new XMLNode ("Selection");

	for (TimeAxisView* tv : tracks) {
		if (StripableTimeAxisView* stv = dynamic_cast<StripableTimeAxisView*> (tv)) {
			if (stv->stripable ()) {
				XMLNode* t = node->add_child ("StripableView");
				t->set_property ("id", stv->stripable ()->id ().to_s ());
			}
		} else if (AutomationTimeAxisView* atv = dynamic_cast<AutomationTimeAxisView*> (tv)) {
			if (atv->stripable ()) {
				XMLNode* t = node->add_child ("AutomationView");
				t->set_property ("id", atv->stripable ()->id ().to_s ());
				t->set_property ("parameter", EventTypeMap::instance ().to_symbol (atv->parameter ()));
			}
		}
	}

	if (!regions.empty ()) {
		XMLNode* parent = node->add_child ("Regions");
		for (RegionView* rv : regions) {
			XMLNode* r = parent->add_child ("Region");
			r->set_property ("id", rv->region ()->id ().to_s ());
		}
	}

	// Grouped by region because restore_midi_notes looks a note id up inside the views of one
	// region; hence one MIDINotes child per entry.
	std::list<std::pair<Kiln::ID, std::set<boost::shared_ptr<Tessera::Note<Horolog::Beats>>>>> notes;
	editor->get_per_region_note_selection (notes);
	for (auto const& rn : notes) {
		XMLNode* n = node->add_child ("MIDINotes");
		n->set_property ("region-id", rn.first.to_s ());
		for (auto const& note : rn.second) {
			std::string text;
			if (Kiln::int32_to_string (note->id (), text)) {
				n->add_child ("note")->set_property ("note-id", text);
			}
		}
	}

	for (ControlPoint* cp : points) {
		AutomationLine& line = cp->line ();
		std::string index;
		if (!Kiln::uint32_to_string (cp->view_index (), index)) {
			continue;
		}
		// A point can be found again on two kinds of line: one in an automation lane, by
		// stripable, parameter and list id, or a region's gain line, by region id. A point on
		// another line is not saved.
		AutomationTimeAxisView* atv = dynamic_cast<AutomationTimeAxisView*> (&line.trackview ());
		if (atv && atv->stripable () && line.the_list ()) {
			XMLNode* t = node->add_child ("ControlPoint");
			t->set_property ("type", "track");
			t->set_property ("route-id", atv->stripable ()->id ().to_s ());
			t->set_property ("automation-list-id", line.the_list ()->id ().to_s ());
			t->set_property ("parameter",
					 EventTypeMap::instance ().to_symbol (line.the_list ()->parameter ()));
			t->set_property ("view-index", index);
		} else if (AudioRegionGainLine* gain = dynamic_cast<AudioRegionGainLine*> (&line)) {
			XMLNode* t = node->add_child ("ControlPoint");
			t->set_property ("type", "region");
			t->set_property ("region-id", gain->get_region_view ().region ()->id ().to_s ());
			t->set_property ("view-index", index);
		}
	}

	for (AudioRange const& r : time) {
		XMLNode* t = node->add_child ("AudioRange");
		std::string text;
		if (Kiln::int64_to_string (r.start, text)) {
			t->set_property ("start", text);
		}
		if (Kiln::int64_to_string (r.end, text)) {
			t->set_property ("end", text);
		}
	}

	for (SorrelMarker* m : markers) {
		bool is_start;
		SORREL::Location* loc = editor->find_location_from_marker (m, is_start);
		if (!loc) {
			/* not a location's: nothing to find it again by */
			continue;
		}
		XMLNode* t = node->add_child ("Marker");
		// The id names the location, not the marker, so the start flag goes with it to tell
		// restore_marker which end to ask for.
		t->set_property ("id", loc->id ().to_s ());
		std::string text;
		if (Kiln::bool_to_string (is_start, text)) {
			t->set_property ("start", text);
		}
	}

	return *node;
}

// Collects the views of all saved regions first and adds them in one call; an id that can't be
// read is skipped without stopping the rest.
void
Selection::restore_regions (XMLNode const& node)
{
	RegionSelection selected_regions;
	for (XMLNode const* c : node.children ()) {
		std::string text;
		Kiln::ID id (0);
		if (!c->get_property ("id", text) || !id.string_assign (text)) {
			continue;
		}
		// Growth of the list is the sign that a view was found: a size of 2 before and 2 after the
		// lookup sends the id to the pending list.
		const size_t before = selected_regions.size ();
		editor->get_regionviews_by_id (id, selected_regions);
		if (selected_regions.size () == before) {
			regions.pending.push_back (id);
		}
	}
	if (!selected_regions.empty ()) {
		add (selected_regions);
	}
}

// A region can have several views, and the same notes are selected in each of them. Without a
// view, the region id and its note ids wait together in pending_midi_notes. An unreadable note id
// is dropped alone, but an unreadable region id drops the whole node.
void
Selection::restore_midi_notes (XMLNode const& node)
{
	std::string text;
	Kiln::ID id (0);
	if (!node.get_property ("region-id", text) || !id.string_assign (text)) {
		return;
	}
	RegionSelection views;
	editor->get_regionviews_by_id (id, views);
	std::vector<int32_t> ids;
	for (XMLNode const* c : node.children ()) {
		int32_t n;
		if (c->get_property ("note-id", text) && Kiln::string_to_int32 (text, n)) {
			ids.push_back (n);
		}
	}
	for (RegionView* rv : views) {
		rv->select_notes (std::list<int32_t> (ids.begin (), ids.end ()));
	}
	if (views.empty ()) {
		pending_midi_notes.push_back (std::make_pair (id, ids));
	}
}

namespace {

/* the automation lane of that stripable's lane for that parameter */
AutomationTimeAxisView*
automation_lane (PublicEditor const& editor, XMLNode const& node, char const* id_property)
{
	// id_property is a parameter because the stripable's id is saved as "id" in an AutomationView
	// node and as "route-id" in a ControlPoint node.
	std::string id_text, param;
	Kiln::ID id (0);
	if (!node.get_property (id_property, id_text) || !id.string_assign (id_text) ||
	    !node.get_property ("parameter", param)) {
		return 0;
	}
	Tessera::Parameter const p = EventTypeMap::instance ().from_symbol (param);
	StripableTimeAxisView* stv = editor.get_stripable_time_axis_by_id (id);
	// A symbol that yields type 0 is treated as no parameter, so no child lane is asked for.
	if (!stv || p.type () == 0) {
		return 0;
	}
	// A plain pointer that shares no ownership: callers must not delete it or count on it to keep
	// the lane alive.
	return stv->automation_child (p).get ();
}

} // namespace

void
Selection::restore_automation_view (XMLNode const& node)
{
	if (AutomationTimeAxisView* atv = automation_lane (*editor, node, "id")) {
		add (atv);
	}
}

namespace {

/* the line's point at index, shown, after the line has caught up with its
 * list (an undo may have just replaced the list's events) */
void
take_point (AutomationLine& line, uint32_t index, std::vector<ControlPoint*>& found)
{
	line.reset ();
	// When nth gives no point for the index, found stays as it was and this line adds nothing to
	// the selection.
	if (ControlPoint* cp = line.nth (index)) {
		cp->show ();
		found.push_back (cp);
	}
}

} // namespace

// Type and index are needed for both kinds of point, so they are read first; after that text is
// free to be reused for the ids.
void
Selection::restore_control_point (XMLNode const& node)
{
	std::string type, text;
	uint32_t index;
	if (!node.get_property ("type", type) || !node.get_property ("view-index", text) ||
	    !Kiln::string_to_uint32 (text, index)) {
		return;
	}
	std::vector<ControlPoint*> found;
	if (type == "track") {
		Kiln::ID list_id (0);
		AutomationTimeAxisView* atv = automation_lane (*editor, node, "route-id");
		if (!atv || !node.get_property ("automation-list-id", text) || !list_id.string_assign (text)) {
			return;
		}
		for (boost::shared_ptr<AutomationLine> const& line : atv->lines ()) {
			// The index has a meaning only within the line it was taken from, so among the lane's
			// lines the saved list id has to match.
			if (line->the_list () && line->the_list ()->id () == list_id) {
				take_point (*line, index, found);
			}
		}
	} else if (type == "region") {
		Kiln::ID region_id (0);
		if (!node.get_property ("region-id", text) || !region_id.string_assign (text)) {
			return;
		}
		RegionSelection views;
		editor->get_regionviews_by_id (region_id, views);
		// Each audio view of the region that has a gain line offers its own point, so one saved
		// index can select two points when two such views show the region.
		for (RegionView* rv : views) {
			AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv);
			if (arv && arv->get_gain_line ()) {
				take_point (*arv->get_gain_line (), index, found);
			}
		}
	}
	if (!found.empty ()) {
		add (found);
	}
}

// Both properties are required: without a readable start flag there is no telling which marker of
// the location was meant, and nothing is selected.
void
Selection::restore_marker (XMLNode const& node)
{
	std::string text;
	Kiln::ID id (0);
	bool start;
	if (!node.get_property ("id", text) || !id.string_assign (text)) {
		return;
	}
	if (!node.get_property ("start", text) || !Kiln::string_to_bool (text, start)) {
		return;
	}
	if (SorrelMarker* m = editor->find_marker_from_location_id (id, start)) {
		add (m);
	}
}

// The name is checked before anything is cleared, so a result of -1 leaves the selection as it
// was. Children that can't be resolved don't change the result: 0 does not mean that everything
// came back.
int
Selection::set_state (XMLNode const& node, int)
{
	if (node.name () != "Selection") {
		return -1;
	}

	// Clearing has to come before the loop, which only adds. There is no clear for `tracks`, so
	// AutomationView children join the lanes selected at this point.
	clear_regions ();
	clear_midi_notes (true);
	clear_points ();
	clear_time ();
	clear_markers ();

	for (XMLNode const* c : node.children ()) {
		if (c->name () == "Regions") {
			restore_regions (*c);
		} else if (c->name () == "MIDINotes") {
			restore_midi_notes (*c);
		} else if (c->name () == "Marker") {
			restore_marker (*c);
		} else if (c->name () == "AutomationView") {
			restore_automation_view (*c);
		} else if (c->name () == "ControlPoint") {
			restore_control_point (*c);
		} else if (c->name () == "AudioRange") {
			std::string s, e;
			int64_t start, end;
			// Both ends must be present and readable; a range with only one of them is dropped.
			if (c->get_property ("start", s) && c->get_property ("end", e) &&
			    Kiln::string_to_int64 (s, start) && Kiln::string_to_int64 (e, end)) {
				add (start, end);
			}
		}
		/* "StripableView" is written for the record only: the engine
		 * keeps the selected lanes with the session */
	}
	return 0;
}
