/* The editor's time rulers (timecode, samples, minutes:seconds, bars:beats)
 * and the time-bar layout: which bars show, stacked from the top in a
 * fixed order, saved with the session; and the grid lines drawn from the
 * marks of the ruler that matches the grid type. */
#include <cmath>

#include <glibmm/main.h>

#include "guikit/action_manager.h"
#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "sorrel/session.h"
#include "sorrel/tempo.h"
#include "tableau/canvas.h"
#include "tableau/ruler.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "editor/editor_ruler_bars.h"
#include "editor/grid_lines.h"
#include "editor/marker_display.h"
#include "editor/ops/ruler_marks.h"
#include "editor/ops/rulers.h"
#include "editor/ruler_scales.h"
#include "editor/tempo_curve.h"
#include "lanes/marker.h"
#include "video/video_timeline.h"

using namespace Editing;
using namespace EditorRulers;
using namespace SorrelCanvas;
using SORREL::samplepos_t;

namespace {

/* one of each, made with the rulers and never freed */
class TimecodeMetric : public Ruler::Metric
{
public:
	explicit TimecodeMetric (Editor* e)
		: _editor (e)
	{
		units_per_pixel = 0;
	}
	void get_marks (std::vector<Ruler::Mark>& marks, double lower, double upper, int maxchars) const
	{
		metric_get_timecode (*_editor, marks, lower, upper, maxchars);
	}

private:
	Editor* _editor;
};

class SamplesMetric : public Ruler::Metric
{
public:
	explicit SamplesMetric (Editor* e)
		: _editor (e)
	{
		units_per_pixel = 0;
	}
	void get_marks (std::vector<Ruler::Mark>& marks, double lower, double upper, int maxchars) const
	{
		metric_get_samples (*_editor, marks, lower, upper, maxchars);
	}

private:
	Editor* _editor;
};

class MinsecMetric : public Ruler::Metric
{
public:
	explicit MinsecMetric (Editor* e)
		: _editor (e)
	{
		units_per_pixel = 0;
	}
	void get_marks (std::vector<Ruler::Mark>& marks, double lower, double upper, int maxchars) const
	{
		metric_get_minsec (*_editor, marks, lower, upper, maxchars);
	}

private:
	Editor* _editor;
};

class BBTMetric : public Ruler::Metric
{
public:
	explicit BBTMetric (Editor* e)
		: _editor (e)
	{
		units_per_pixel = 0;
	}
	void get_marks (std::vector<Ruler::Mark>& marks, double lower, double upper, int maxchars) const
	{
		metric_get_bbt (*_editor, marks, lower, upper, maxchars);
	}

private:
	Editor* _editor;
};

TimecodeMetric* _timecode_metric = nullptr;
SamplesMetric* _samples_metric = nullptr;
MinsecMetric* _minsec_metric = nullptr;
BBTMetric* _bbt_metric = nullptr;

/* handlers that touch canvas items run in the GUI thread only */
void
gui_thread_only (char const* what)
{
	if (Guikit::UI::theGtkUI && !Guikit::UI::caller_is_ui_thread ()) {
		Kiln::fatal << string_compose ("programming error: %1 called outside the GUI thread", what) << endmsg;
	}
}

bool
shown (char const* action)
{
	Glib::RefPtr<Gtk::ToggleAction> a = ActionManager::get_toggle_action ("Rulers", action, false);
	return a && a->get_active ();
}

} // namespace

void
Editor::initialize_rulers ()
{
	_timecode_metric = new TimecodeMetric (this);
	_samples_metric = new SamplesMetric (this);
	_minsec_metric = new MinsecMetric (this);
	_bbt_metric = new BBTMetric (this);
	SorrelMarker::setup_sizes (timebar_height);
	TempoCurve::setup_sizes (timebar_height);
	_markers->read_location_colors ();

	Pango::FontDescription const font = UIConfiguration::instance ().get_SmallerFont ();
	Rect const r (0, 0, COORD_MAX, timebar_height);
	struct {
		Ruler** ruler;
		Ruler::Metric* metric;
		char const* name;
		ItemType type;
	} const rulers[] = {
		{ &timecode_ruler, _timecode_metric, "timecode ruler", TimecodeRulerItem },
		{ &samples_ruler, _samples_metric, "samples ruler", SamplesRulerItem },
		{ &minsec_ruler, _minsec_metric, "minsec ruler", MinsecRulerItem },
		{ &bbt_ruler, _bbt_metric, "bbt ruler", BBTRulerItem },
	};
	for (auto const& x : rulers) {
		*x.ruler = new Ruler (_time_bars_group, *x.metric, r);
		(*x.ruler)->set_font_description (font);
		(*x.ruler)->set_name (x.name);
		(*x.ruler)->set_fill_color (UIConfiguration::instance ().color ("ruler base"));
		(*x.ruler)->set_mark_color (UIConfiguration::instance ().color ("ruler text"));
		(*x.ruler)->set_outline_color (UIConfiguration::instance ().color ("ruler text"));
		(*x.ruler)->set_outline_what (Rectangle::BOTTOM);
		(*x.ruler)->Event.connect (
			sigc::bind (sigc::mem_fun (*this, &Editor::canvas_ruler_event), *x.ruler, x.type));
	}
	_ruler_state.timecode_mark_count = 0;
	_ruler_state.minsec_mark_count = 0;

	for (Gtk::Label* l : ruler_labels ()) {
		_time_bars_vbox.pack_start (*l, false, false, 0);
	}
	_time_bars_event_box.signal_button_release_event ().connect (
		[this] (GdkEventButton* ev) { return ruler_label_button_release (*this, ev); });
	update_ruler_visibility ();
}

std::vector<Gtk::Label*>
Editor::ruler_labels ()
{
	return { &_minsec_label,  &_timecode_label, &_samples_label,    &_bbt_label,
		 &_meter_label,   &_tempo_label,    &_range_mark_label, &_transport_mark_label,
		 &_cd_mark_label, &_mark_label,     &_videotl_label };
}

void
Editor::update_ruler_visibility ()
{
	if (_ruler_layout_suppressed) {
		return;
	}
	std::vector<Gtk::Label*> const labels = ruler_labels ();
	Item* const items[] = { minsec_ruler,     timecode_ruler, samples_ruler,       bbt_ruler,
				_meter_group,     _tempo_group,   _range_marker_group, _transport_marker_group,
				_cd_marker_group, _marker_group,  _videotl_group };
	for (size_t i = 4; i < labels.size (); ++i) {
		labels[i]->hide ();
	}
	double y = 0;
	double n = 0;
	for (size_t i = 0; i < 11; ++i) {
		Item* item = items[i];
		if (!item) {
			continue;
		}
		if (shown (bars[i].action)) {
			if (item->position ().y != y) {
				item->move (Duple (0, y - item->position ().y));
			}
			item->show ();
			labels[i]->show ();
			double const h = i == 10 ? _videotl_bar_height : 1;
			n += h;
			y += h * timebar_height;
			if (i == 10) {
				queue_visual_videotimeline_update ();
			}
		} else {
			item->hide ();
			labels[i]->hide ();
		}
		if (i == 8) {
			_markers->update_cd_marker_display ();
		}
	}
	_time_bars_vbox.set_size_request (-1, (int) (n * timebar_height));
	/* the lane headers level with the lanes */
	_time_bars_event_box.set_size_request (-1, (int) (n * timebar_height));
	_hvscroll_group->set_position (Duple (0, n * timebar_height));

	compute_fixed_ruler_scale (*this);
	update_fixed_rulers (*this);
	redisplay_grid (false);
	_markers->setup_lines ();
}

RulerScales::Timebase
Editor::ruler_timebase () const
{
	RulerScales::Timebase tb;
	if (_session) {
		tb.sample_rate = _session->sample_rate ();
		tb.timecode_fps = _session->timecode_frames_per_second ();
		tb.drop = _session->timecode_drop_frames ();
	}
	tb.samples_per_pixel = (double) _samples_per_pixel;
	tb.canvas_width = _visible_canvas_width;
	return tb;
}

/* grid */

void
Editor::update_grid ()
{
	if (!_session) {
		return;
	}
	if (_grid_type == GridTypeNone) {
		hide_grid_lines ();
	} else {
		maybe_draw_grid_lines ();
	}
}

void
Editor::redisplay_grid (bool immediate)
{
	if (!_session) {
		return;
	}
	if (immediate) {
		update_tempo_based_rulers (*this);
		update_grid ();
		return;
	}
	if (!_grid_redisplay_queued) {
		_grid_redisplay_queued = true;
		Glib::signal_idle ().connect (
			[this] () {
				_grid_redisplay_queued = false;
				redisplay_grid (true);
				return false;
			},
			200);
	}
}

void
Editor::maybe_draw_grid_lines ()
{
	if (!_session) {
		return;
	}
	if (!grid_lines) {
		grid_lines = new GridLines (_time_line_group, 0);
	}
	grid_marks.clear ();
	double const lower = (double) leftmost_sample ();
	double const upper = lower + (double) current_page_samples ();
	if (grid_musical ()) {
		metric_get_bbt (*this, grid_marks, lower, upper, 12);
	} else if (_grid_type == GridTypeTimecode) {
		metric_get_timecode (*this, grid_marks, lower, upper, 12);
	} else if (_grid_type == GridTypeMinSec || _grid_type == GridTypeCDFrame) {
		metric_get_minsec (*this, grid_marks, lower, upper, 12);
	}
	grid_lines->draw (grid_marks);
	grid_lines->show ();
}

void
Editor::hide_grid_lines ()
{
	if (grid_lines) {
		grid_lines->hide ();
	}
}

/* engine and view changes */

void
Editor::rulers_session_set ()
{
	compute_fixed_ruler_scale (*this);
	restore_ruler_visibility (*this);
	auto changed = [this] (Kiln::PropertyChange const& pc) { tempo_map_changed (pc); };
	if (Kiln::EventLoop* loop = Guikit::UI::theGtkUI) {
		_session->tempo_map ().PropertyChanged.connect (_ruler_connections, invalidator (*this), changed, loop);
	} else {
		_session->tempo_map ().PropertyChanged.connect_same_thread (_ruler_connections, changed);
	}
	_markers->markers_session_set ();
	tempo_map_changed (Kiln::PropertyChange ());
}

void
Editor::rulers_session_gone ()
{
	_ruler_connections.drop_connections ();
	_markers->markers_session_gone ();
	hide_grid_lines ();
	delete grid_lines;
	grid_lines = nullptr;
}

void
Editor::tempo_map_changed (Kiln::PropertyChange const&)
{
	gui_thread_only ("tempo_map_changed");
	if (!_session) {
		return;
	}
	compute_bbt_ruler_scale (*this, leftmost_sample (), leftmost_sample () + current_page_samples ());
	{
		SORREL::TempoMap& map = _session->tempo_map ();
		Glib::Threads::RWLock::ReaderLock lm (map.lock ());
		_markers->draw_metric_marks (map.metrics ());
	}
	update_tempo_based_rulers (*this);
	maybe_draw_grid_lines ();
	if (_grid_type == GridTypeNone) {
		hide_grid_lines ();
	}
}

void
Editor::rulers_follow_view (bool zoomed, bool only_vertical)
{
	if (zoomed) {
		_markers->refresh_location_display ();
		_markers->update_marker_labels ();
		compute_fixed_ruler_scale (*this);
		compute_bbt_ruler_scale (*this, leftmost_sample (), leftmost_sample () + current_page_samples ());
		update_tempo_based_rulers (*this);
	}
	if (!only_vertical) {
		update_fixed_rulers (*this);
		redisplay_grid (true);
	}
}

SorrelCanvas::Ruler*
Editor::ruler (ItemType t) const
{
	switch (t) {
	case TimecodeRulerItem:
		return timecode_ruler;
	case SamplesRulerItem:
		return samples_ruler;
	case MinsecRulerItem:
		return minsec_ruler;
	case BBTRulerItem:
		return bbt_ruler;
	default:
		return nullptr;
	}
}

double&
Editor::ruler_units_per_pixel (ItemType t)
{
	switch (t) {
	case TimecodeRulerItem:
		return _timecode_metric->units_per_pixel;
	case SamplesRulerItem:
		return _samples_metric->units_per_pixel;
	case MinsecRulerItem:
		return _minsec_metric->units_per_pixel;
	default:
		return _bbt_metric->units_per_pixel;
	}
}

void
Editor::set_video_timeline_height (int height)
{
	if (height == _videotl_bar_height || height < 2 || height > 8) {
		return;
	}
	_videotl_bar_height = height;
	/* the label counts whole ruler pixels, the lane the exact height */
	_videotl_label.set_size_request (-1, height * (int) timebar_height);
	_video_timeline->set_height ((int) (timebar_height * height));
	update_ruler_visibility ();
	queue_visual_videotimeline_update ();
}

bool
Editor::is_video_timeline_locked () const
{
	return _video_timeline->offset_locked ();
}

void
Editor::toggle_video_timeline_locked ()
{
	_video_timeline->toggle_offset_locked ();
}
