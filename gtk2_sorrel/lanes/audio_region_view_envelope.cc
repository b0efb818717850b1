/* The overlays of an audio region view above its waveforms: the gain
 * envelope line, and the feature lines that mark the region's
 * transients, which the editor drags and removes. */
#include "lanes/audio_region_view.h"

#include <cmath>
#include <iostream>

#include "kiln/compose.h"
#include "sorrel/audio_region.h"
#include "tableau/line.h"

#include "config/ui_configuration.h"
#include "editor/public_editor.h"
#include "lanes/time_axis_view.h"

using namespace SorrelCanvas;

void
AudioRegionView::update_envelope_visibility ()
{
	/* the gain line comes with the region gain envelope */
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
		l->Event.connect ([&ed, l, this] (GdkEvent* ev) { return ed.canvas_feature_line_event (ev, l, this); });
		feature_lines.push_back (std::make_pair (SORREL::samplepos_t (0), l));
	}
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
	if (feature_lines.empty ()) {
		return;
	}
	std::vector<SORREL::samplepos_t> const t = _region->transients ();
	if (t.size () != feature_lines.size ()) {
		std::cerr << "postponed freature line update.\n";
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
			f.second->hide ();
		} else {
			f.second->show ();
		}
	}
}

void
AudioRegionView::update_transient (float, float new_pos)
{
	for (auto& f : feature_lines) {
		if (std::rint (feature_line_position (f.second)) == std::rint (new_pos)) {
			_region->update_transient (
				f.first, _region->position () + trackview.editor.pixel_to_sample (new_pos));
			return;
		}
	}
}

void
AudioRegionView::remove_transient (float pos)
{
	for (auto& f : feature_lines) {
		if (std::rint (feature_line_position (f.second)) == std::rint (pos)) {
			_region->remove_transient (f.first);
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
