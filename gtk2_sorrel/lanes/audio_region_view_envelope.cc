/* The overlays of an audio region view above its waveforms: the gain
 * envelope line, with the points the user adds and removes on it, and
 * the feature lines that mark the region's transients, which the editor
 * drags and removes. */
#include "lanes/audio_region_view.h"

#include <cmath>
#include <iostream>

#include "kiln/compose.h"
#include "kiln/memento_command.h"
#include "kiln/xml++.h"
#include "sorrel/audio_region.h"
#include "sorrel/session.h"
#include "sorrel/session_undo.h"
#include "tableau/canvas.h"
#include "tableau/line.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "lanes/canvas_event_handler.h"
#include "lanes/public_editor.h"
#include "lanes/region_gain_line.h"
#include "lanes/selection.h"
#include "lanes/time_axis_view.h"

using namespace SorrelCanvas;

void
AudioRegionView::create_gain_line ()
{
	boost::shared_ptr<SORREL::AudioRegion> ar = audio_region ();
	if (!ar) {
		return;
	}
	// The line works on the region's own envelope list, the one add_gain_point_event also edits.
	// For a region that is not audio gain_line stays null, which the functions drawing it test
	// for.
	gain_line.reset (new AudioRegionGainLine (_region->name () + ":gain", *this, *group, ar->envelope ()));
	update_envelope_visibility ();
	gain_line->reset ();
}

void
AudioRegionView::update_envelope_visibility ()
{
	if (!gain_line) {
		return;
	}
	// The mouse mode is tested before the option: draw and content modes show the line with its
	// points even when show-region-gain is off, range mode or the option shows the line alone, and
	// otherwise it is hidden.
	Editing::MouseMode const m = trackview.editor.current_mouse_mode ();
	if (m == Editing::MouseDraw || m == Editing::MouseContent) {
		gain_line->set_visibility (
			AutomationLine::VisibleAspects (AutomationLine::Line | AutomationLine::ControlPoints));
		gain_line->canvas_group ().raise_to_top ();
	} else if (UIConfiguration::instance ().get_show_region_gain () || m == Editing::MouseRange) {
		gain_line->set_visibility (AutomationLine::Line);
		gain_line->canvas_group ().raise_to_top ();
	} else {
		gain_line->set_visibility (AutomationLine::VisibleAspects (0));
	}
}

void
AudioRegionView::temporarily_hide_envelope ()
{
	if (gain_line) {
		gain_line->hide ();
	}
}

void
AudioRegionView::set_gain_line_color ()
{
	if (!gain_line) {
		return;
	}
	UIConfiguration const& c (UIConfiguration::instance ());
	gain_line->set_line_color (audio_region ()->envelope_active ()
					   ? c.color ("gain line")
					   : c.color_mod ("gain line inactive", "gain line inactive"));
}

void
AudioRegionView::envelope_active_changed ()
{
	set_gain_line_color ();
	update_envelope_visibility ();
}

void
AudioRegionView::gain_line_height_changed (double h)
{
	if (!gain_line) {
		return;
	}
	// The height is shared among the channels: 60 pixels with two waveforms leave 30 for each, and
	// the line hides if that is under the threshold. Testing for no waveforms first avoids
	// dividing by zero.
	if (!waves.empty () && h / waves.size () < TimeAxisViewItem::NAME_HIGHLIGHT_THRESH) {
		gain_line->hide ();
	} else {
		update_envelope_visibility ();
	}
	gain_line->set_height ((uint32_t) std::rint (h - TimeAxisViewItem::NAME_HIGHLIGHT_SIZE) - 2);
}

void
AudioRegionView::add_gain_point_event (Item* item, GdkEvent* ev, bool with_guard_points)
{
	if (!gain_line) {
		return;
	}
	PublicEditor& ed (trackview.editor);
	/* item events carry canvas coordinates */
	Duple const d = item->canvas_to_item (Duple (ev->button.x, ev->button.y));
	double const mx = d.x;
	uint32_t before = 0, after = 0;
	// This sample counts from the region's start, as no position is added. The new point needs a
	// neighbour on both sides; without them nothing is changed.
	if (!gain_line->control_points_adjacent ((double) (SORREL::samplepos_t) std::floor (samples_per_pixel * mx),
						 before, after)) {
		return;
	}
	ControlPoint const* b = gain_line->nth (before);
	ControlPoint const* a = gain_line->nth (after);
	// f is the weight of the left neighbour. With neighbours at x 100, y 20 and x 200, y 60, a
	// click at x 125 gives f = 0.75 and y = 0.25 * 60 + 0.75 * 20 = 30, so the point lands on the
	// line whatever the pointer's height.
	double const f = (a->get_x () - mx) / (a->get_x () - b->get_x ());
	double y = (1 - f) * a->get_y () + f * b->get_y ();
	update_envelope_visibility ();

	// Snapping works on session time, so the region's position is added first and taken off again
	// for the envelope, which counts from the region's start.
	SORREL::MusicSample fx (ed.pixel_to_sample (mx) + _region->position (), 0);
	ed.snap_to_with_modifier (fx, ev);
	SORREL::samplepos_t const at = fx.sample - _region->position ();
	if (at > _region->length ()) {
		return;
	}
	y = 1.0 - y / gain_line->height ();
	double x = mx;
	gain_line->view_to_model_coord (x, y);

	boost::shared_ptr<SORREL::AudioRegion> ar = audio_region ();
	boost::shared_ptr<SORREL::AutomationList> env = ar->envelope ();
	XMLNode* list_before = &env->get_state ();
	Command* region_cmd = 0;
	if (!ar->envelope_active ()) {
		XMLNode* rb = &ar->get_state ();
		ar->set_envelope_active (true);
		region_cmd = new MementoCommand<SORREL::AudioRegion> (*ar, rb, &ar->get_state ());
	}
	if (!env->editor_add ((double) at, y, with_guard_points)) {
		delete region_cmd;
		delete list_before;
		return;
	}
	SORREL::Session* s = trackview.session ();
	ed.begin_reversible_command (_ ("add gain control point"));
	if (region_cmd) {
		s->undo ().add_command (region_cmd);
	}
	s->undo ().add_command (new MementoCommand<SORREL::AutomationList> (*env, list_before, &env->get_state ()));
	/* the new point, once the line shows it, found at its session time */
	gain_line->reset ();
	std::list<Selectable*> results;
	gain_line->get_selectables (fx.sample, fx.sample, 0.0, 1.0, results);
	ed.get_selection ().set (results);
	ed.commit_reversible_command ();
	s->set_dirty ();
}

void
AudioRegionView::remove_gain_point_event (Item* item, GdkEvent*)
{
	ControlPoint* cp = static_cast<ControlPoint*> (item->get_data ("control_point"));
	if (cp) {
		audio_region ()->envelope ()->erase (cp->model ());
	}
}

double
AudioRegionView::feature_line_bottom () const
{
	return _height >= TimeAxisViewItem::NAME_HIGHLIGHT_THRESH ? _height - TimeAxisViewItem::NAME_HIGHLIGHT_SIZE - 1
								  : _height - 1;
}

void
AudioRegionView::place_feature_line (Line* l, double x)
{
	l->set (Duple (x, 2.0), Duple (x, feature_line_bottom ()));
	/* the drags and menus find where the line is by this */
	delete static_cast<float*> (l->get_data ("position"));
	// The item keeps a bare pointer, so the float has to be freed by hand: just above when it is
	// replaced, and in drop_feature_line at the end.
	l->set_data ("position", new float ((float) x));
}

float
AudioRegionView::feature_line_position (Line const* l)
{
	float const* p = static_cast<float const*> (l->get_data ("position"));
	return p ? *p : 0.f;
}

void
AudioRegionView::drop_feature_line (Line* l)
{
	delete static_cast<float*> (l->get_data ("position"));
	delete l;
}

void
AudioRegionView::transients_changed ()
{
	std::vector<SORREL::samplepos_t> const t = _region->transients ();
	SORREL::samplepos_t const P = _region->position ();
	// A region at 1000 with length 500 gives 1499, the first time that hides its line; a transient
	// at 1498 still shows.
	SORREL::samplepos_t const last = P + _region->length () - 1;
	PublicEditor& ed (trackview.editor);

	while (feature_lines.size () < t.size ()) {
		Line* l = new Line (group);
		l->set_name (string_compose ("transient group for %1", _region->name ()));
		l->set_outline_color (UIConfiguration::instance ().color ("zero line"));
		l->set (Duple (-1.0, 2.0), Duple (1.0, feature_line_bottom ()));
		l->raise_to_top ();
		l->show ();
		l->set_data ("regionview", this);
		l->Event.connect ([&ed, l, this] (GdkEvent* ev) {
			return ed.canvas_events ().canvas_feature_line_event (ev, l, this);
		});
		feature_lines.push_back (std::make_pair (SORREL::samplepos_t (0), l));
	}
	// Which lines go does not matter, as the loop below places the remaining ones anew in the
	// order of the transients.
	while (feature_lines.size () > t.size ()) {
		drop_feature_line (feature_lines.back ().second);
		feature_lines.pop_back ();
	}
	std::vector<SORREL::samplepos_t>::const_iterator i = t.begin ();
	for (auto& f : feature_lines) {
		double const x = (float) ed.sample_to_pixel (*i - P);
		place_feature_line (f.second, x);
		f.first = *i;
		if (*i < P || *i >= last) {
			f.second->hide ();
		} else {
			f.second->show ();
		}
		++i;
	}
}

void
AudioRegionView::feature_lines_height_changed ()
{
	PublicEditor& ed (trackview.editor);
	for (auto& f : feature_lines) {
		double const x = (float) ed.sample_to_pixel (f.first - _region->position ());
		place_feature_line (f.second, x);
	}
}

void
AudioRegionView::feature_lines_width_changed ()
{
	std::vector<SORREL::samplepos_t> const t = _region->transients ();
	// The lines and the transients are walked in step below, so a differing count is left for
	// transients_changed to settle.
	if (t.size () != feature_lines.size ()) {
		std::cerr << "postponed freature line update.\n";
		return;
	}
	if (feature_lines.empty ()) {
		return;
	}
	PublicEditor& ed (trackview.editor);
	std::vector<SORREL::samplepos_t>::const_iterator i = t.begin ();
	for (auto& f : feature_lines) {
		f.first = *i++;
		double const x = (float) ed.sample_to_pixel (f.first - _region->position ());
		place_feature_line (f.second, x);
	}
}

void
AudioRegionView::feature_lines_bounds_changed ()
{
	SORREL::samplepos_t const P = _region->position ();
	for (auto& f : feature_lines) {
		if (f.first < P || f.first >= P + _region->length () - 1) {
			// Lines outside the region are hidden, not deleted, so that lengthening it again can
			// show them.
			f.second->hide ();
		} else {
			f.second->show ();
		}
	}
}

// The line is looked up by the pixel it is stored at now, so the dragged line must already have
// been placed at new_pos; its list entry still holds the old time, which tells the region which
// transient to move. At 100 samples per pixel and position 48000, pixel 30 becomes sample 51000.
void
AudioRegionView::update_transient (float, float new_pos)
{
	for (auto& f : feature_lines) {
		if (std::rint (feature_line_position (f.second)) == std::rint (new_pos)) {
			_region->update_transient (f.first,
						   _region->position () + trackview.editor.pixel_to_sample (new_pos));
			return;
		}
	}
}

void
AudioRegionView::remove_transient (float pos)
{
	for (auto& f : feature_lines) {
		// Rounding makes 11.6 and 12.4 the same pixel, 12; of two lines on one pixel the first in
		// the list is taken.
		if (std::rint (feature_line_position (f.second)) == std::rint (pos)) {
			_region->remove_transient (f.first);
			// Leave at once: if the region's change comes back through transients_changed, that
			// alters the list being walked.
			return;
		}
	}
}

void
AudioRegionView::drop_feature_lines ()
{
	for (auto& f : feature_lines) {
		drop_feature_line (f.second);
	}
	feature_lines.clear ();
}
