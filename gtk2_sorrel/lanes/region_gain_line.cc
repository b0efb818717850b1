/*
 * Adds region behaviour to the shared automation line: property changes of the region move the
 * line's origin or rebuild it, and edits switch an inactive envelope on. A drag records that
 * switch in two halves, from start_drag_single to end_drag, while remove_point records it whole
 * inside one reversible command.
 */
#include "lanes/region_gain_line.h"

#include "guikit/gtk_ui.h"
#include "kiln/memento_command.h"
#include "kiln/xml++.h"
#include "sorrel/audio_region.h"
#include "sorrel/session.h"
#include "sorrel/session_undo.h"
#include "tableau/item.h"

#include "config/i18n.h"
#include "lanes/audio_region_view.h"
#include "lanes/public_editor.h"
#include "lanes/selection.h"
#include "lanes/time_axis_view.h"

namespace {

// Either state may be null: a drag passes only the state before at its start and only the state
// after at its end, while remove_point passes both.
Command*
region_memento (SORREL::AudioRegion& r, XMLNode* before, XMLNode* after)
{
	return new MementoCommand<SORREL::AudioRegion> (new SimpleMementoCommandBinder<SORREL::AudioRegion> (r), before,
							after);
}

/* the envelope's values are gains up to the list's top, on the faders'
 * law with unity as the normal */
SORREL::ParameterDescriptor
envelope_descriptor (SORREL::AutomationList const& l)
{
	// The list's parameter type picks the base descriptor, then the list's own range replaces its
	// limits. The constructor dereferences the list for this, so it must not be null.
	SORREL::ParameterDescriptor d ((SORREL::AutomationType) l.parameter ().type ());
	d.lower = (float) l.lower ();
	d.upper = (float) l.upper ();
	d.normal = 1.f;
	return d;
}

} // namespace

AudioRegionGainLine::AudioRegionGainLine (std::string const& name, AudioRegionView& rv, SorrelCanvas::Container& parent,
					  boost::shared_ptr<SORREL::AutomationList> l)
	: AutomationLine (name, rv.get_time_axis_view (), parent, l, envelope_descriptor (*l))
	, region_view (rv)
	, _origin (rv.region ()->position ())
{
	rv.region ()->PropertyChanged.connect (
		region_changed_connection, invalidator (*this),
		[this] (Kiln::PropertyChange const& what) { region_changed (what); }, Guikit::UI::instance ());
	canvas_group ().raise_to_top ();
	canvas_group ().set_y_position (2);
	set_terminal_points_can_slide (false);
}

void
AudioRegionGainLine::set_colors ()
{
	AutomationLine::set_colors ();
	region_view.set_gain_line_color ();
}

void
AudioRegionGainLine::region_changed (Kiln::PropertyChange const& what)
{
	// Points are timed from the region's start, so a plain move needs a new origin but no rebuild:
	// going from 1000 to 1500 just sets _origin to 1500.
	if (what.contains (SORREL::Properties::start) || what.contains (SORREL::Properties::position)) {
		_origin = region_view.region ()->position ();
	}
	if (what.contains (SORREL::Properties::start) || what.contains (SORREL::Properties::length)) {
		reset ();
	}
}

void
AudioRegionGainLine::start_drag_single (ControlPoint* cp, double x, float fraction)
{
	AutomationLine::start_drag_single (cp, x, fraction);
	boost::shared_ptr<SORREL::AudioRegion> ar = region_view.audio_region ();
	if (!ar->envelope_active ()) {
		/* the state before the drag; end_drag records the activation */
		trackview ().session ()->undo ().add_command (region_memento (*ar, &ar->get_state (), 0));
		ar->set_envelope_active (false);
	}
}

void
AudioRegionGainLine::end_drag (bool with_push, uint32_t final_index)
{
	boost::shared_ptr<SORREL::AudioRegion> ar = region_view.audio_region ();
	// The flag is still off after start_drag_single, so the same test succeeds at both ends and
	// the two half mementos come as a pair. An envelope that was already on gets neither.
	if (!ar->envelope_active ()) {
		ar->set_envelope_active (true);
		trackview ().session ()->undo ().add_command (region_memento (*ar, 0, &ar->get_state ()));
	}
	AutomationLine::end_drag (with_push, final_index);
}

void
AudioRegionGainLine::remove_point (ControlPoint& cp)
{
	PublicEditor& ed = trackview ().editor;
	SORREL::Session* s = trackview ().session ();
	boost::shared_ptr<SORREL::AudioRegion> ar = region_view.audio_region ();
	ed.begin_reversible_command (_ ("remove control point"));
	// Taken before the erase, because the memento below pairs it with the state after; taken
	// later, undo would have no point to bring back.
	XMLNode* before = &get_state ();
	if (!ar->envelope_active ()) {
		/* the envelope-active flag is no diffable property: a memento */
		XMLNode* rb = &ar->get_state ();
		ar->set_envelope_active (true);
		s->undo ().add_command (region_memento (*ar, rb, &ar->get_state ()));
	}
	// Emptied before the model point goes, so that the selection cannot still hold the point being
	// erased.
	ed.get_selection ().clear_points (true);
	the_list ()->erase (cp.model ());
	s->undo ().add_command (
		new MementoCommand<SORREL::AutomationList> (memento_command_binder (), before, &get_state ()));
	ed.commit_reversible_command ();
	s->set_dirty ();
}
