/* MidiStreamView: the region container of a MIDI lane. Beside what every
 * container does (the playlist's regions, layering, heights, zoom) it
 * keeps the lane's visible note range, shared by all its region views
 * and driven by an adjustment (value the lowest note, page size the span)
 * and by the lane; the data note range, the notes its regions hold; the
 * piano-roll rows drawn behind the regions; and an underlay group, at the
 * bottom of the lane, for ghosts of other lanes' MIDI regions.
 *
 * Made and owned by its MIDI lane. GUI thread only; region notices from
 * other threads reach it through the GUI event loop. */
#pragma once

#include <cstdint>

#include <gtkmm/adjustment.h>
#include <sigc++/signal.h>

#include "lanes/streamview.h"

class MidiRegionView;
class MidiTimeAxisView;
class Selection;
struct PasteContext;

namespace SorrelCanvas {
class LineSet;
}

class MidiStreamView : public StreamView
{
public:
	enum VisibleNoteRange { FullNoteRange = 0, ContentsNoteRange = 1 };

	explicit MidiStreamView (MidiTimeAxisView&);
	~MidiStreamView () override;

	void set_layer_display (LayerDisplay) override;
	void update_contents_metrics (boost::shared_ptr<SORREL::Region>) override;
	void update_contents_height () override;
	void redisplay_track () override;
	RegionView* create_region_view (boost::shared_ptr<SORREL::Region>, bool wait_for_data, bool recording) override;
	RegionView* add_region_view_internal (boost::shared_ptr<SORREL::Region>, bool wait_for_data,
					      bool recording = false) override;
	/* while the track records, a region over the take's source grows
	 * with the capture and its view shows the notes coming in; the
	 * region the engine makes of the take replaces it */
	void setup_rec_box () override;
	void update_rec_box () override;
	void color_handler () override;

	/* whether the data range grew */
	bool update_data_note_range (uint8_t min, uint8_t max);
	void update_note_range (uint8_t note);
	void apply_note_range (uint8_t lowest, uint8_t highest, bool to_region_views);
	void set_note_range (VisibleNoteRange);
	void apply_note_range_to_regions ();
	void suspend_updates () { _updates_suspended = true; }
	void resume_updates ();
	void draw_note_lines ();
	void display_region (MidiRegionView*, bool load_model);
	uint8_t y_to_note (double y) const;
	/* the cut buffer's notes into the region under the position */
	bool paste (SORREL::samplepos_t pos, Selection const&, PasteContext&, int32_t sub_num);

	uint8_t lowest_note () const { return _lowest_note; }
	uint8_t highest_note () const { return _highest_note; }
	uint8_t data_note_min () const { return _data_note_min; }
	uint8_t data_note_max () const { return _data_note_max; }
	double contents_height () const;
	uint8_t contents_note_range () const { return (uint8_t) (_highest_note - _lowest_note + 1); }
	double note_height () const { return contents_height () / contents_note_range (); }
	double note_to_y (uint8_t note) const
	{
		return contents_height () - (note + 1 - _lowest_note) * note_height () + 1;
	}
	uint32_t get_region_color () const { return region_color; }

	Gtk::Adjustment& note_range_adjustment () { return _note_range_adjustment; }
	SorrelCanvas::Container* ghost_region_group () const { return _ghost_region_group; }
	SorrelCanvas::LineSet* note_lines () const { return _note_lines; }

	sigc::signal<void> NoteRangeChanged;

private:
	void note_range_adjustment_changed ();

	Gtk::Adjustment _note_range_adjustment;
	SorrelCanvas::Container* _ghost_region_group;
	bool _data_range_widened;
	double _range_top_cache;
	uint8_t _lowest_note;
	uint8_t _highest_note;
	uint8_t _data_note_min;
	uint8_t _data_note_max;
	SorrelCanvas::LineSet* _note_lines;
	bool _updates_suspended;
};
