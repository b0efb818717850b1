/*
 * Draws a tempo section as points relative to a group placed at the section's start. set_position
 * does the work: it turns samples into pixels and tempos into heights, then fits the two labels.
 * The samples are kept so that reposition can repeat this after a zoom. The height is shared by
 * all curves, while each holds its own copy of the tempo range, which callers must keep equal for
 * the curves to compare.
 */
#include "editor/tempo_curve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kiln/compose.h"
#include "sorrel/tempo.h"
#include "tableau/framed_curve.h"
#include "tableau/text.h"

#include "config/ui_configuration.h"
#include "config/utils.h"
#include "lanes/canvas_event_handler.h"
#include "lanes/editor_commands.h"

using namespace SorrelCanvas;

Kiln::Signal1<void, TempoCurve*> TempoCurve::CatchDeletion;

namespace {

double the_curve_height = 13.0;

std::string
format (char const* fmt, double a, double b = 0)
{
	char buf[64];
	snprintf (buf, sizeof (buf), fmt, a, b);
	return buf;
}

} // namespace

void
TempoCurve::setup_sizes (double timebar_height)
{
	// A bar of 20.7 gives 20 - 2.5 = 17.5. Curves already drawn keep their old height until they
	// are positioned again.
	the_curve_height = floor (timebar_height) - 2.5;
}

double
TempoCurve::curve_height ()
{
	return the_curve_height;
}

double
TempoCurve::level (double t, double min_tempo, double max_tempo, double height)
{
	// A range of no width would divide by zero, so its tempo is put at the bottom. Otherwise, for
	// 60 to 180 and a height of 10, a tempo of 120 gives (60 / -120 + 1) * 10 = 5.
	if (max_tempo == min_tempo) {
		return height;
	}
	return ((t - min_tempo) / (min_tempo - max_tempo) + 1) * height;
}

// The range starts as the section's own tempo alone, and the curve has no points until
// set_position is called. The section is held by reference and must outlive the curve.
TempoCurve::TempoCurve (PublicEditor& ed, Container& parent, uint32_t rgba, SORREL::TempoSection& s,
			SORREL::samplepos_t position, bool)
	: editor (ed)
	, parent_group (&parent)
	, group (0)
	, curve (0)
	, pixel_x (0)
	, start_sample (position)
	, end_sample (position)
	, is_shown (false)
	, canvas_height (0)
	, base_color (rgba)
	, min_tempo (s.note_types_per_minute ())
	, max_tempo (s.note_types_per_minute ())
	, section (s)
	, start_text (0)
	, end_text (0)
{
	pixel_x = editor.sample_to_pixel (position);
	group = new Container (&parent);
	group->set_position (Duple (pixel_x, 1.0));
	group->set_name (string_compose ("TempoCurve::group for %1", s.note_types_per_minute ()));

	curve = new FramedCurve (group, 3);
	curve->set_name (string_compose ("TempoCurve::curve for %1", s.note_types_per_minute ()));
	curve->set (Points ());

	Pango::FontDescription const font = SORREL_UI_UTILS::get_font_for_style ("MarkerText");
	for (Text** t : { &start_text, &end_text }) {
		*t = new Text (group);
		(*t)->set_font_description (font);
		(*t)->set_color (0xffffffff);
	}
	set_texts ();

	set_color_rgba (rgba);

	editor.ZoomLevelChanged.connect (sigc::mem_fun (*this, &TempoCurve::reposition));
	curve->set_data ("tempo curve", this);
	curve->Event.connect (sigc::bind (
		sigc::mem_fun (editor.canvas_events (), &CanvasEventHandler::canvas_tempo_curve_event), curve, this));
}

TempoCurve::~TempoCurve ()
{
	// Emitted before the group is deleted, so handlers can still use the curve's items.
	CatchDeletion (this); /* EMIT SIGNAL */
	delete group;
}

Item&
TempoCurve::the_item () const
{
	return *group;
}

void
TempoCurve::set_texts ()
{
	start_text->set (format ("%.3f/%.0f", section.note_types_per_minute (), section.note_type ()));
	end_text->set (format ("%.3f", section.end_note_types_per_minute ()));
}

void
TempoCurve::set_position (SORREL::samplepos_t start, SORREL::samplepos_t end)
{
	double const h = the_curve_height;
	pixel_x = editor.sample_to_pixel (start);
	group->set_x_position (pixel_x);
	start_sample = start;
	end_sample = end;

	_points.clear ();
	_points.push_back (Duple (0, h));
	double const t0 = section.note_types_per_minute ();
	double const y0 = level (t0, min_tempo, max_tempo, h);
	// An empty or reversed span still gets a flat mark one pixel wide.
	if (start >= end) {
		_points.push_back (Duple (0, y0));
		_points.push_back (Duple (1, y0));
	} else if (t0 == section.end_note_types_per_minute () || section.c () == 0) {
		_points.push_back (Duple (0, y0));
		_points.push_back (Duple (editor.sample_to_pixel (end - start), y0));
	} else {
		// About five steps across the ramp, and at least one sample each, as a step of 0 would
		// never end the loop. A span of 1003 samples has a step of 200 and points at 0, 200 and so
		// on to 1000, then at 1003.
		SORREL::samplecnt_t const step = std::max<SORREL::samplecnt_t> ((end - start) / 5, 1);
		auto add = [&] (SORREL::samplepos_t s) {
			double const t = section.tempo_at_minute (section.minute_at_sample (s));
			double const y = std::min (std::max (level (t, min_tempo, max_tempo, h), 0.0), h);
			_points.push_back (Duple (editor.sample_to_pixel (s - start), y));
		};
		for (SORREL::samplepos_t s = start; s < end; s += step) {
			add (s);
		}
		add (end);
	}
	curve->set (_points);

	// The texts are set before the labels are placed, because their widths decide the positions.
	set_texts ();
	double const width = editor.sample_to_pixel (end - start);
	start_text->set_position (Duple (10, 0.5));
	end_text->set_position (Duple (width - end_text->width () - 10, 0.5));
	// Both labels go together when they and their margins of 10 do not fit: widths of 60 and 50
	// need 130 pixels.
	if (start_text->width () + end_text->width () + 20 > width) {
		start_text->hide ();
		end_text->hide ();
	} else {
		start_text->show ();
		end_text->show ();
	}
}

void
TempoCurve::reposition ()
{
	// Also the way to show a new tempo range, since set_min_tempo and set_max_tempo only store
	// their values.
	set_position (start_sample, end_sample);
}

void
TempoCurve::set_color_rgba (uint32_t rgba)
{
	// The plain colour is kept for color(); only the fill gets the modifier.
	base_color = rgba;
	curve->set_fill_color (UIConfiguration::instance ().color_mod (rgba, "selection rect"));
	curve->set_outline_color (rgba);
}

void
TempoCurve::show ()
{
	is_shown = true;
	group->show ();
}

void
TempoCurve::hide ()
{
	is_shown = false;
	group->hide ();
}

void
TempoCurve::reparent (Container& c)
{
	group->reparent (&c);
	parent_group = &c;
}
