/*
 * Keeps the canvas picture of one region in step with the region and passes canvas events on to
 * the editor. A view is constructed first and then set up by init, which connects the event
 * handlers and the region's property signal. From there region_changed sorts each change to the
 * methods that resize, rename, recolour or move the sync mark. Trims and content moves alter the
 * region first and then call region_changed themselves. Ghosts, coverage rectangles and silence
 * marks hang off the view and are deleted in its destructor.
 */
#include "lanes/region_view.h"

#include <algorithm>
#include <cmath>

#include "guikit/colors.h"
#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/event_loop.h"
#include "sorrel/playlist.h"
#include "sorrel/region.h"
#include "sorrel/session.h"
#include "tableau/line.h"
#include "tableau/polygon.h"
#include "tableau/rectangle.h"
#include "tableau/text.h"

#include "config/i18n.h"
#include "config/sorrel_dialog.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "lanes/canvas_event_handler.h"
#include "lanes/ghostregion.h"
#include "lanes/public_editor.h"
#include "lanes/time_axis_view.h"

using namespace SorrelCanvas;
using SORREL::samplecnt_t;
using SORREL::samplepos_t;

Kiln::Signal1<void, RegionView*> RegionView::RegionViewGoingAway;

namespace {

// Automation views show the bare frame. For the others the name setting is read once here, and
// update_visibility applies it again later.
TimeAxisViewItem::Visibility
default_visibility (bool automation)
{
	if (automation) {
		return TimeAxisViewItem::FrameVisible;
	}
	int v = TimeAxisViewItem::FrameVisible | TimeAxisViewItem::NameHighlightVisible;
	if (UIConfiguration::instance ().get_show_region_name ()) {
		v |= TimeAxisViewItem::NameTextVisible;
	}
	return TimeAxisViewItem::Visibility (v);
}

} // namespace

// Nothing is connected yet and valid stays false: init has to run before the view reacts to its
// region or to events.
RegionView::RegionView (SorrelCanvas::Container* parent, TimeAxisView& lane, boost::shared_ptr<SORREL::Region> r,
			double spp, uint32_t base_color, bool recording, TimeAxisViewItem::Visibility vis)
	: TimeAxisViewItem (r->name (), *parent, lane, spp, base_color, r->position (), r->length (), recording, false,
			    vis)
	, _region (r)
	, sync_mark (0)
	, sync_line (0)
	, valid (false)
	, _enable_display (false)
	, _pixel_width (1.0)
	, in_destructor (false)
	, wait_for_data (false)
	, _silence_text (0)
{
}

RegionView::RegionView (SorrelCanvas::Container* parent, TimeAxisView& lane, boost::shared_ptr<SORREL::Region> r,
			double spp, uint32_t base_color, bool automation)
	: TimeAxisViewItem (r->name (), *parent, lane, spp, base_color, r->position (), r->length (), false, automation,
			    default_visibility (automation))
	, _region (r)
	, sync_mark (0)
	, sync_line (0)
	, valid (false)
	, _enable_display (false)
	, _pixel_width (1.0)
	, in_destructor (false)
	, wait_for_data (false)
	, _silence_text (0)
{
}

// The copy shares the region but none of the other view's sync or silence items; those pointers
// start null so that the copy makes its own. It needs its own init as well.
RegionView::RegionView (RegionView const& other)
	: sigc::trackable (other)
	, TimeAxisViewItem (other)
	, _region (other._region)
	, sync_mark (0)
	, sync_line (0)
	, valid (false)
	, _enable_display (false)
	, _pixel_width (other._pixel_width)
	, in_destructor (false)
	, wait_for_data (false)
	, _silence_text (0)
{
}

RegionView::RegionView (RegionView const& other, boost::shared_ptr<SORREL::Region> r)
	: sigc::trackable (other)
	, TimeAxisViewItem (other)
	, _region (r)
	, sync_mark (0)
	, sync_line (0)
	, valid (false)
	, _enable_display (false)
	, _pixel_width (other._pixel_width)
	, in_destructor (false)
	, wait_for_data (false)
	, _silence_text (0)
{
}

RegionView::~RegionView ()
{
	// Set before the ghosts are deleted: remove_ghost then returns at once and canvas events are
	// refused while the view is being taken apart.
	in_destructor = true;
	// Walks a copy of the vector, so the loop does not depend on the member staying unchanged
	// while ghosts are deleted.
	for (GhostRegion* g : std::vector<GhostRegion*> (ghosts)) {
		delete g;
	}
	ghosts.clear ();
	for (Rectangle* r : _coverage_frame) {
		delete r;
	}
	_coverage_frame.clear ();
	drop_silent_frames ();
	delete _editor;
	_editor = nullptr;
	drop_connections ();
	_region.reset ();
}

void
RegionView::show_region_editor ()
{
	if (!_editor) {
		// Made on first use and kept, so hiding and showing again brings back the same editor. The
		// factory may yield none, in which case nothing is shown.
		_editor = trackview.editor.new_region_editor (*this);
	}
	if (!_editor) {
		return;
	}
	_editor->present ();
	_editor->show_all ();
}

void
RegionView::hide_region_editor ()
{
	if (_editor) {
		_editor->hide ();
	}
}

void
RegionView::init (bool await_data)
{
	valid = true;
	in_destructor = false;
	sync_mark = 0;
	sync_line = 0;
	wait_for_data = await_data;

	PublicEditor& ed (trackview.editor);
	if (name_highlight) {
		name_highlight->set_data ("regionview", this);
		/* not tracked by the editor: with thousands of views each
		 * disconnection would walk all their slots */
		SorrelCanvas::Item* const item = name_highlight;
		name_highlight->Event.connect ([&ed, item, this] (GdkEvent* ev) {
			return ed.canvas_events ().canvas_region_view_name_highlight_event (ev, item, this);
		});
	}
	// The end handle is used without a test of its own, so the two handles must exist together or
	// not at all.
	if (frame_handle_start) {
		frame_handle_start->set_data ("regionview", this);
		frame_handle_start->set_data ("isleft", (void*) 1);
		SorrelCanvas::Item* const start = frame_handle_start;
		frame_handle_start->Event.connect ([&ed, start, this] (GdkEvent* ev) {
			return ed.canvas_events ().canvas_frame_handle_event (ev, start, this);
		});
		frame_handle_start->raise_to_top ();
		frame_handle_end->set_data ("regionview", this);
		frame_handle_end->set_data ("isleft", (void*) 0);
		SorrelCanvas::Item* const end = frame_handle_end;
		frame_handle_end->Event.connect ([&ed, end, this] (GdkEvent* ev) {
			return ed.canvas_events ().canvas_frame_handle_event (ev, end, this);
		});
		frame_handle_end->raise_to_top ();
	}
	if (name_text) {
		name_text->set_data ("regionview", this);
		SorrelCanvas::Item* const item = name_text;
		name_text->Event.connect ([&ed, item, this] (GdkEvent* ev) {
			return ed.canvas_events ().canvas_region_view_name_event (ev, item, this);
		});
	}
	if (await_data) {
		_enable_display = true;
	}

	_region->PropertyChanged.connect (
		*this, invalidator (*this), [this] (Kiln::PropertyChange const& what) { region_changed (what); },
		Guikit::UI::instance ());
	// The slot made by mem_fun is dropped with the view because the view is a sigc::trackable.
	UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &RegionView::color_handler));
}

bool
RegionView::canvas_group_event (GdkEvent* ev)
{
	if (in_destructor) {
		return false;
	}
	return trackview.editor.canvas_events ().canvas_region_view_event (ev, group, this);
}

void
RegionView::region_changed (Kiln::PropertyChange const& what)
{
	// Bounds come first and the sync mark is redrawn after the resize, since whether it shows
	// depends on the region's length.
	if (what.contains (SORREL::bounds_change)) {
		region_resized (what);
		region_sync_changed ();
	}
	if (what.contains (SORREL::Properties::muted)) {
		region_muted ();
	}
	if (what.contains (SORREL::Properties::opaque)) {
		set_frame_color ();
	}
	if (what.contains (SORREL::Properties::name)) {
		region_renamed ();
	}
	// The lock style and the lock are shown as signs inside the name, so a change of either only
	// needs the name rebuilt.
	if (what.contains (SORREL::Properties::position_lock_style)) {
		region_renamed ();
	}
	if (what.contains (SORREL::Properties::sync_position)) {
		region_sync_changed ();
	}
	if (what.contains (SORREL::Properties::locked)) {
		region_renamed ();
	}
}

void
RegionView::ghost_durations ()
{
	for (GhostRegion* g : ghosts) {
		g->set_duration (_region->length () / samples_per_pixel);
	}
}

// Ghosts sit in other groups than this view's and would stay behind, so they are shifted by the
// same horizontal pixels.
void
RegionView::moved_ghosts (double dx)
{
	for (GhostRegion* g : ghosts) {
		g->group ()->move (Duple (dx, 0));
	}
}

void
RegionView::region_resized (Kiln::PropertyChange const& what)
{
	if (what.contains (SORREL::Properties::position)) {
		set_position (_region->position (), 0);
	}
	Kiln::PropertyChange s_and_l;
	s_and_l.add (SORREL::Properties::start);
	s_and_l.add (SORREL::Properties::length);
	if (what.contains (s_and_l)) {
		set_duration (_region->length (), 0);
		ghost_durations ();
	}
}

bool
RegionView::set_position (samplepos_t pos, void* src, double* delta)
{
	double d = 0;
	// The base class reports the distance in pixels through d. When it refuses the position, the
	// caller's delta is left untouched and the ghosts stay put.
	if (!TimeAxisViewItem::set_position (pos, this, &d)) {
		return false;
	}
	if (delta) {
		*delta = d;
	}
	if (d != 0) {
		moved_ghosts (d);
	}
	(void) src;
	return true;
}

bool
RegionView::set_duration (samplecnt_t dur, void* src)
{
	if (!TimeAxisViewItem::set_duration (dur, src)) {
		return false;
	}
	ghost_durations ();
	return true;
}

void
RegionView::set_samples_per_pixel (double spp)
{
	// The base class goes first because region_sync_changed divides by the stored
	// samples_per_pixel and would otherwise place the mark at the old zoom.
	TimeAxisViewItem::set_samples_per_pixel (spp);
	for (GhostRegion* g : ghosts) {
		g->set_samples_per_pixel (spp);
		g->set_duration (_region->length () / spp);
	}
	region_sync_changed ();
}

void
RegionView::set_height (double h)
{
	TimeAxisViewItem::set_height (h);
	// Only the line depends on the height; the mark is a fixed shape at the top edge and stays as
	// it is.
	if (sync_line) {
		int dir;
		double const x = _region->sync_offset (dir) / samples_per_pixel;
		sync_line->set (Duple (x, 0), Duple (x, h - NAME_HIGHLIGHT_SIZE));
	}
	for (Rectangle* r : _coverage_frame) {
		r->set_y1 (h + 1);
	}
	for (Rectangle* r : _silent_frames) {
		r->set_y1 (h + 1);
	}
}

// Builds the name from signs around the region's own name. The lock signs exclude each other, a
// full lock winning over a position lock and that over a video lock. The music-time note goes in
// front of them and the mute sign in front of everything: a muted, video-locked "Kick" reads
// "![Kick]".
std::string
RegionView::make_name () const
{
	std::string str;
	if (_region->position_lock_style () == SORREL::MusicTime) {
		str += "\u266B";
	}
	if (_region->locked ()) {
		str += "\u2629";
		str += _region->name ();
	} else if (_region->position_locked ()) {
		str += "\u21B9";
		str += _region->name ();
	} else if (_region->video_locked ()) {
		str += '[';
		str += _region->name ();
		str += ']';
	} else {
		str += _region->name ();
	}
	if (_region->muted ()) {
		str = std::string ("!") + str;
	}
	return str;
}

void
RegionView::region_renamed ()
{
	std::string const n = make_name ();
	set_item_name (n, this);
	set_name_text (n);
}

void
RegionView::region_muted ()
{
	// Muting shows twice, in the fill chosen by get_fill_color and in the "!" of the name, so both
	// are refreshed.
	set_frame_color ();
	region_renamed ();
}

uint32_t
RegionView::get_fill_color () const
{
	Guikit::Color const f = TimeAxisViewItem::get_fill_color ();
	UIConfiguration& c (UIConfiguration::instance ());
	// The opaque modifier needs all three conditions; a region that is see-through, muted or being
	// dragged gets the transparent one.
	char const* const mod = (_region->opaque () && !_dragging && !_region->muted ()) ? "opaque region base"
											 : "transparent region base";
	return Guikit::HSV (f).mod (c.modifier (mod)).color ();
}

void
RegionView::set_selected (bool yn)
{
	// The region is told too, as its solo state takes the selection into account by this flag.
	_region->set_selected_for_solo (yn);
	TimeAxisViewItem::set_selected (yn);
}

void
RegionView::raise_to_top ()
{
	// Asks the region, not the canvas group, so it is the region's layering that changes;
	// lower_to_bottom does the same.
	_region->raise_to_top ();
}

void
RegionView::lower_to_bottom ()
{
	_region->lower_to_bottom ();
}

void
RegionView::update_visibility ()
{
	if (UIConfiguration::instance ().get_show_region_name ()) {
		visibility = Visibility (visibility | NameTextVisible);
	} else {
		visibility = Visibility (visibility & ~NameTextVisible);
	}
	manage_name_text ();
}

void
RegionView::set_colors ()
{
	TimeAxisViewItem::set_colors ();
	set_sync_mark_color ();
}

void
RegionView::reset_width_dependent_items (double w)
{
	TimeAxisViewItem::reset_width_dependent_items (w);
	_pixel_width = w;
}

void
RegionView::region_sync_changed ()
{
	int dir;
	samplecnt_t const offset = _region->sync_offset (dir);
	// An offset of zero means the sync point is the region's start, which gets no mark. Items made
	// earlier are hidden and kept for reuse, and the line always exists when the mark does.
	if (offset == 0) {
		if (sync_mark) {
			sync_mark->hide ();
			sync_line->hide ();
		}
		return;
	}
	if (!sync_mark) {
		sync_mark = new Polygon (group);
		sync_mark->set_name (string_compose ("sync mark for %1", get_item_name ()));
		sync_line = new Line (group);
		sync_line->set_name (string_compose ("sync mark for %1", get_item_name ()));
		set_sync_mark_color ();
	}
	// A sync point before the start or past the region's length is hidden, so a trim can hide the
	// mark and a later one bring it back.
	if (dir >= 0 && (dir == 0 || offset <= _region->length ())) {
		double const x = offset / samples_per_pixel;
		Points points;
		// A triangle pointing down, closed by repeating its first point. An offset of 48000 at 512
		// samples per pixel gives x = 93.75, so the top edge runs from 89.75 to 97.75.
		points.push_back (Duple (x - 4, 1));
		points.push_back (Duple (x + 4, 1));
		points.push_back (Duple (x, 8));
		points.push_back (Duple (x - 4, 1));
		sync_mark->set (points);
		sync_mark->show ();
		sync_line->set (Duple (x, 0), Duple (x, trackview.current_height () - NAME_HIGHLIGHT_SIZE));
		sync_line->show ();
	} else {
		sync_mark->hide ();
		sync_line->hide ();
	}
}

void
RegionView::set_sync_mark_color ()
{
	if (!sync_mark) {
		return;
	}
	uint32_t const c = UIConfiguration::instance ().color ("sync mark");
	sync_mark->set_fill_color (c);
	sync_mark->set_outline_color (c);
	sync_line->set_outline_color (c);
}

void
RegionView::update_coverage_frame (LayerDisplay mode)
{
	// Rebuilt from scratch on each call; outside stacked mode, or without a playlist, this leaves
	// the region with no coverage rectangles.
	for (Rectangle* r : _coverage_frame) {
		delete r;
	}
	_coverage_frame.clear ();

	boost::shared_ptr<SORREL::Playlist> pl = _region->playlist ();
	if (mode != Stacked || !pl) {
		return;
	}

	PublicEditor& ed (trackview.editor);
	uint32_t const color = UIConfiguration::instance ().color_mod ("covered region", "covered region base");
	samplepos_t const first = _region->position ();
	samplepos_t const end = _region->position () + _region->length () - 1;
	samplepos_t t = first;
	Rectangle* cr = 0;
	bool me = false;

	// Steps from one region boundary to the next and tests one sample past each, where the new
	// arrangement holds. With the region at 1000 and another one starting above it at 1400, the
	// test at 1401 closes the first rectangle at offset 401 and opens a covered one there.
	while (t < end) {
		++t;
		bool const new_me = pl->top_unmuted_region_at (t) == _region;
		if (cr && new_me != me) {
			cr->set_x1 (ed.sample_to_pixel (t - first));
		}
		if (!cr || new_me != me) {
			cr = new Rectangle (group, Rect (ed.sample_to_pixel (t - first), 1, 0, _height + 1));
			cr->set_outline (false);
			cr->set_ignore_events (true);
			// Stretches where this region is on top get a rectangle too, but with the alpha byte
			// cleared so that it cannot be seen.
			cr->set_fill_color (new_me ? (color & 0xffffff00) : color);
			_coverage_frame.push_back (cr);
		}
		t = pl->find_next_region_boundary (t, 1);
		if (t < 0) {
			break;
		}
		me = new_me;
	}
	if (cr) {
		// The last rectangle has no following change to close it, so it is stretched to the
		// region's last sample.
		cr->set_x1 (ed.sample_to_pixel (end - first));
	}
	// The new rectangles were added above the existing items, so the handles and the name are
	// lifted over them again. Any of these may be null.
	for (Item* i :
	     { (Item*) frame_handle_start, (Item*) frame_handle_end, (Item*) name_highlight, (Item*) name_text }) {
		if (i) {
			i->raise_to_top ();
		}
	}
}

void
RegionView::set_silent_frames (std::list<std::pair<samplepos_t, samplepos_t>> const& silences, double)
{
	// Done before the empty test, so an empty list simply removes the marks of the previous call.
	drop_silent_frames ();
	samplecnt_t shortest = INT64_MAX;
	if (silences.empty ()) {
		return;
	}
	PublicEditor& ed (trackview.editor);
	UIConfiguration& c (UIConfiguration::instance ());
	uint32_t const color = c.color_mod ("silence", "silence");
	samplepos_t const rstart = _region->start ();

	// Silences are given in source samples, so the region's start is subtracted to get a place
	// within the view.
	for (auto const& s : silences) {
		Rectangle* cr = new Rectangle (group, Rect (ed.sample_to_pixel (s.first - rstart), 1,
							    ed.sample_to_pixel (s.second - rstart), _height - 2));
		cr->set_ignore_events (true);
		cr->set_outline (false);
		cr->set_fill_color (color);
		_silent_frames.push_back (cr);
		shortest = std::min (shortest, s.second - s.first);
	}

	// Measures the gaps between silences, which must come in time order. For a region starting at
	// 0 with length 1000 and silences 0-200 and 300-500, the gaps are 0, 100 and 499; the empty
	// one is skipped and 100 is kept.
	samplecnt_t shortest_audible = INT64_MAX;
	samplepos_t s = rstart;
	for (auto const& p : silences) {
		samplecnt_t const d = p.first - s;
		if (d > 0) {
			shortest_audible = std::min (shortest_audible, d);
		}
		s = p.second;
	}
	samplecnt_t const d = rstart + _region->length () - 1 - s;
	if (d > 0) {
		shortest_audible = std::min (shortest_audible, d);
	}

	_silence_text = new Text (group);
	_silence_text->set_ignore_events (true);
	_silence_text->set_font_description (SORREL_UI_UTILS::get_font_for_style ("SilenceText"));
	_silence_text->set_color (c.color ("silence text"));
	_silence_text->set_position (Duple (ed.sample_to_pixel (silences.front ().first - rstart) + 10.0, 20.0));

	float const rate = (float) _region->session ().sample_rate ();
	// Picks the unit by size: at a rate of 48000, 24000 samples become 500 msecs and 2880000
	// become 1 in minutes.
	auto as_text = [rate] (samplecnt_t n, float& value) {
		float secs = n / rate;
		if (secs >= 60.f) {
			value = secs / 60.f;
			return std::string (_ ("minutes"));
		}
		if (secs < 1.f) {
			value = secs * 1000.f;
			return std::string (_ ("msecs"));
		}
		value = secs;
		return std::string (_ ("secs"));
	};

	float value;
	std::string unit = as_text (shortest, value);
	std::string text = string_compose (g_dngettext (GETTEXT_PACKAGE, "%1 silent segment", "%1 silent segments",
							silences.size ()),
					   silences.size ()) +
			   ", " + string_compose (_ ("shortest = %1 %2"), value, unit);
	// Still at the maximum when silence covers the whole region, and then the second line is left
	// out.
	if (shortest_audible != INT64_MAX) {
		unit = as_text (shortest_audible, value);
		text += string_compose (_ ("\n  (shortest audible segment = %1 %2)"), value, unit);
	}
	_silence_text->set (text);
}

void
RegionView::hide_silent_frames ()
{
	// Only hides, keeping the items; drop_silent_frames is what deletes them.
	for (Rectangle* r : _silent_frames) {
		r->hide ();
	}
	if (_silence_text) {
		_silence_text->hide ();
	}
}

void
RegionView::drop_silent_frames ()
{
	for (Rectangle* r : _silent_frames) {
		delete r;
	}
	_silent_frames.clear ();
	delete _silence_text;
	_silence_text = 0;
}

void
RegionView::move (double dx, double dy)
{
	if (_region->locked () || _region->position_locked () || (dx == 0 && dy == 0)) {
		return;
	}
	double const x = group->position ().x;
	// Stops the view at the left edge: at x = 30 a dx of -50 becomes -30. The ghosts then get the
	// shortened dx, and never dy.
	if (x + dx < 0) {
		dx = -x;
	}
	group->move (Duple (dx, dy));
	moved_ghosts (dx);
}

void
RegionView::move_contents (samplecnt_t distance)
{
	if (_region->locked ()) {
		return;
	}
	_region->move_start (distance);
	// Called directly so that the view follows at once, since the region may be holding its own
	// change signals back until thaw_after_trim.
	region_changed (SORREL::Properties::start);
}

bool
RegionView::trim_front (samplepos_t new_first, bool adjust_neighbour, int music_division)
{
	if (_region->locked () || new_first == _region->position ()) {
		return false;
	}
	// Kept from before the trim: it finds the neighbour that ended there and tells at the end
	// whether anything moved, as the region may not accept the requested position.
	samplepos_t const old_first = _region->position ();
	_region->trim_front (new_first, music_division);
	boost::shared_ptr<SORREL::Playlist> pl = _region->playlist ();
	if (adjust_neighbour && pl) {
		boost::shared_ptr<SORREL::Region> left = pl->find_next_region (old_first, SORREL::End, 0);
		// The left neighbour follows if it is now overlapped or if it touched the old start. With
		// the old start at 1000 and the neighbour ending at 999, a trim to 1200 extends the
		// neighbour to 1199, provided both regions accept it.
		if (left && left != _region &&
		    (left->last_sample () > _region->position () || old_first == left->last_sample () + 1)) {
			left->trim_end (_region->position () - 1);
		}
	}
	region_changed (SORREL::bounds_change);
	return old_first != _region->position ();
}

bool
RegionView::trim_end (samplepos_t new_last, bool adjust_neighbour, int music_division)
{
	if (_region->locked ()) {
		return false;
	}
	samplepos_t const old_last = _region->last_sample ();
	_region->trim_end (new_last, music_division);
	if (!adjust_neighbour) {
		// Only the length is announced here, so the view's position is not set again.
		region_changed (SORREL::Properties::length);
	} else {
		boost::shared_ptr<SORREL::Playlist> pl = _region->playlist ();
		if (pl) {
			boost::shared_ptr<SORREL::Region> right = pl->find_next_region (old_last, SORREL::Start, 1);
			// Mirrors trim_front: a neighbour starting at 2000 right after an old end of 1999 is
			// moved to start at 1800 when this region now ends at 1799.
			if (right && right != _region &&
			    (right->position () < _region->last_sample () || right->position () == old_last + 1)) {
				right->trim_front (_region->last_sample () + 1, music_division);
			}
		}
		region_changed (SORREL::bounds_change);
	}
	return old_last != _region->last_sample ();
}

SORREL::MusicSample
RegionView::snap_sample_to_sample (samplecnt_t offset, bool force_snap) const
{
	PublicEditor& ed (trackview.editor);
	samplepos_t const pos = _region->position ();
	SORREL::MusicSample p (offset + pos, 0);
	ed.snap_to (p, SORREL::RoundNearest, SORREL::SnapToAny_Visual, force_snap);
	// Rounding to the nearest may land before the region and give a negative offset, so a second
	// try rounds up. With the region at 1000, an offset of 100 and grid points at 900 and 1400,
	// 1100 first snaps to 900, then to 1400, and 400 is returned.
	if (p.sample < pos) {
		p.set (offset + pos, 0);
		ed.snap_to (p, SORREL::RoundUpAlways, SORREL::SnapToAny_Visual, force_snap);
	}
	return SORREL::MusicSample (p.sample - pos, p.division);
}

void
RegionView::thaw_after_trim ()
{
	// A locked region refuses trims, so there is nothing to resume for it.
	if (_region->locked ()) {
		return;
	}
	_region->resume_property_changes ();
}

void
RegionView::lock_toggle ()
{
	_region->set_locked (!_region->locked ());
}

bool
RegionView::_lock_toggle (SorrelCanvas::Item*, GdkEvent* ev, void* arg)
{
	// Acts on the release alone; other events return false and stay unhandled. The argument must
	// be the RegionView itself.
	if (ev->type == GDK_BUTTON_RELEASE) {
		static_cast<RegionView*> (arg)->lock_toggle ();
		return true;
	}
	return false;
}

void
RegionView::remove_ghost (GhostRegion* g)
{
	// The destructor is already deleting the ghosts and clears the vector itself.
	if (in_destructor) {
		return;
	}
	auto i = std::find (ghosts.begin (), ghosts.end (), g);
	if (i != ghosts.end ()) {
		ghosts.erase (i);
	}
}

void
RegionView::remove_ghost_in (TimeAxisView& tv)
{
	for (GhostRegion* g : ghosts) {
		if (&g->host_lane () == &tv) {
			// Returns right after the delete because remove_ghost may have changed the vector the
			// loop is walking. So one call removes at most one ghost from a lane.
			delete g;
			return;
		}
	}
}
