/* The editor selection's saved form: objects by the engine ids of what
 * they show, never by pointer; regions whose views do not exist yet wait
 * in the pending list of `regions`. */
#include "lanes/selection.h"

#include "kiln/string_convert.h"
#include "kiln/xml++.h"
#include "sorrel/region.h"
#include "sorrel/stripable.h"

#include "editor/public_editor.h"
#include "lanes/region_view.h"
#include "lanes/stripable_time_axis.h"

using namespace SORREL;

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
		}
	}

	if (!regions.empty ()) {
		XMLNode* parent = node->add_child ("Regions");
		for (RegionView* rv : regions) {
			XMLNode* r = parent->add_child ("Region");
			r->set_property ("id", rv->region ()->id ().to_s ());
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

	return *node;
}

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

int
Selection::set_state (XMLNode const& node, int)
{
	if (node.name () != "Selection") {
		return -1;
	}

	clear_regions ();
	clear_points ();
	clear_time ();
	clear_markers ();

	for (XMLNode const* c : node.children ()) {
		if (c->name () == "Regions") {
			restore_regions (*c);
		} else if (c->name () == "AudioRange") {
			std::string s, e;
			int64_t start, end;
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
