/* RegionView: the base of every view of one engine region on a lane. A
 * timeline item whose position, length and name follow the region; it adds
 * the decorated name, the sync mark, coverage frames (which parts higher
 * layers hide, when stacked), the strip-silence preview, ghost copies in other lanes, and the editing entry
 * points drags call: move, move contents, trims.
 *
 * Each concrete view announces its destruction through
 * RegionViewGoingAway. Region changes reach it in the GUI thread. GUI
 * thread only. */
#pragma once

#include <cstdint>
#include <list>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "kiln/property_basics.h"
#include "kiln/signals.h"
#include "sorrel/types.h"

#include "config/editing.h"
#include "lanes/time_axis_view_item.h"

class GhostRegion;
class SorrelDialog;

namespace SORREL {
class Region;
}

namespace SorrelCanvas {
class Line;
class Polygon;
} // namespace SorrelCanvas

class RegionView : public TimeAxisViewItem
{
public:
	RegionView (SorrelCanvas::Container* parent, TimeAxisView& lane, boost::shared_ptr<SORREL::Region>,
		    double samples_per_pixel, uint32_t base_color, bool recording, TimeAxisViewItem::Visibility);
	RegionView (SorrelCanvas::Container* parent, TimeAxisView& lane, boost::shared_ptr<SORREL::Region>,
		    double samples_per_pixel, uint32_t base_color, bool automation = false);
	RegionView (RegionView const&);
	RegionView (RegionView const&, boost::shared_ptr<SORREL::Region>);
	~RegionView () override;

	static Kiln::Signal1<void, RegionView*> RegionViewGoingAway;

	void set_selected (bool yn) override;
	bool set_position (SORREL::samplepos_t, void* src, double* delta = 0) override;
	bool set_duration (SORREL::samplecnt_t, void* src) override;
	void set_height (double) override;
	uint32_t get_fill_color () const override;
	void set_samples_per_pixel (double) override;
	void raise_to_top () override;
	void lower_to_bottom () override;
	void update_visibility () override;
	bool canvas_group_event (GdkEvent*) override;
	void set_colors () override;
	void reset_width_dependent_items (double pixel_width) override;

	virtual void init (bool await_data);
	virtual void region_changed (Kiln::PropertyChange const&);
	virtual GhostRegion* add_ghost (TimeAxisView&) = 0;
	virtual void entered () {}
	virtual void exited () {}
	virtual void enable_display (bool yn) { _enable_display = yn; }
	virtual void update_coverage_frame (LayerDisplay);
	virtual void trim_front_starting () {}
	virtual void trim_front_ending () {}
	virtual void thaw_after_trim ();
	virtual void region_resized (Kiln::PropertyChange const&);
	virtual void region_muted ();
	virtual void region_renamed ();
	virtual void set_sync_mark_color ();
	virtual void color_handler () {}
	/* the region's properties window, made on first use and kept with the view */
	virtual void show_region_editor ();
	/* the notes selected inside the view, which only MIDI region views
	 * have: none selected (the view leaves the editor's selection too),
	 * and those with these ids selected */
	virtual void clear_selection () {}
	virtual void select_notes (std::list<int32_t> const&) {}
	void hide_region_editor ();
	SorrelDialog* region_editor () const { return _editor; }

	boost::shared_ptr<SORREL::Region> region () const { return _region; }
	std::string make_name () const;

	void move (double dx, double dy);
	void move_contents (SORREL::samplecnt_t distance);
	bool trim_front (SORREL::samplepos_t new_first, bool adjust_neighbour, int music_division = 0);
	bool trim_end (SORREL::samplepos_t new_last, bool adjust_neighbour, int music_division = 0);
	/* an offset into the region snapped as the editor snaps, never to
	 * before the region's start; force_snap snaps with snapping off too */
	SORREL::MusicSample snap_sample_to_sample (SORREL::samplecnt_t offset, bool force_snap = false) const;

	void lock_toggle ();
	static bool _lock_toggle (SorrelCanvas::Item*, GdkEvent*, void* view);
	void region_locked () { region_renamed (); }
	void region_opacity () { set_frame_color (); }
	void region_sync_changed ();

	void set_silent_frames (std::list<std::pair<SORREL::samplepos_t, SORREL::samplepos_t>> const&,
				double threshold);
	void drop_silent_frames ();
	void hide_silent_frames ();

	void remove_ghost (GhostRegion*);
	void remove_ghost_in (TimeAxisView&);
	std::vector<GhostRegion*> const& ghost_list () const { return ghosts; }

	bool is_valid () const { return valid; }
	void set_valid (bool yn) { valid = yn; }
	bool display_enabled () const { return _enable_display; }
	double pixel_width () const { return _pixel_width; }

	SorrelCanvas::Polygon* get_sync_mark () const { return sync_mark; }
	SorrelCanvas::Line* get_sync_line () const { return sync_line; }
	std::list<SorrelCanvas::Rectangle*> const& coverage_frames () const { return _coverage_frame; }
	std::list<SorrelCanvas::Rectangle*> const& silent_frames () const { return _silent_frames; }
	SorrelCanvas::Text* silence_text () const { return _silence_text; }

protected:
	boost::shared_ptr<SORREL::Region> _region;
	SorrelCanvas::Polygon* sync_mark;
	SorrelCanvas::Line* sync_line;
	bool valid;
	bool _enable_display;
	double _pixel_width;
	bool in_destructor;
	bool wait_for_data;
	std::vector<GhostRegion*> ghosts;
	SorrelDialog* _editor = nullptr;
	std::list<SorrelCanvas::Rectangle*> _coverage_frame;
	std::list<SorrelCanvas::Rectangle*> _silent_frames;
	SorrelCanvas::Text* _silence_text;

private:
	void moved_ghosts (double dx);
	void ghost_durations ();
};
