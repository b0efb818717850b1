/* Selection: what the user has selected in the editor, one list per kind
 * of object with one change signal per list. Selecting objects drops the
 * selected time ranges and lanes; selecting time drops the objects.
 *
 * Lanes are not held here directly: every lane operation goes to the
 * session's core selection (for the editor's own selection, not for its
 * cut buffer), and `tracks` is rebuilt when the engine announces the
 * change (core_selection_changed).
 *
 * GUI thread only. */
#pragma once

#include <list>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include "kiln/id.h"
#include "kiln/property_basics.h"
#include "kiln/scoped_connections.h"
#include "sorrel/types.h"

#include "lanes/marker_selection.h"
#include "lanes/midi_selection.h"
#include "lanes/point_selection.h"
#include "lanes/region_selection.h"
#include "lanes/time_selection.h"
#include "lanes/track_view_list.h"

class ControlPoint;
class MidiRegionView;
class PublicEditor;
class SorrelMarker;
class RegionView;
class Selectable;
class TimeAxisView;
class XMLNode;

namespace Tessera {
class ControlList;
}

namespace SORREL {
class AutomationList;
}

typedef std::list<boost::shared_ptr<SORREL::Playlist>> PlaylistSelection;

class Selection : public sigc::trackable, public Kiln::ScopedConnectionList
{
public:
	enum Operation {
		Set,
		Add,
		Toggle,
		Extend,
	};

	/* the operation a click with these modifiers asks for */
	static Operation operation_for (uint32_t modifier_state);

	Selection (PublicEditor const* e, bool manage_core_selection);
	virtual ~Selection ();

	/* the operation on items of one kind, by its plain meaning: Extend
	 * adds, as Add does; a caller that extends from the selection to the
	 * items works that out itself */
	template <class Items>
	void apply (Operation op, Items&& items)
	{
		switch (op) {
		case Toggle:
			toggle (items);
			break;
		case Set:
			set (items);
			break;
		case Add:
		case Extend:
			add (items);
			break;
		}
	}

	/* read and cleared by the scripting layer too */
	TrackSelection tracks;
	RegionSelection regions;
	TimeSelection time;
	PlaylistSelection playlists;
	PointSelection points;
	MarkerSelection markers;
	/* the MIDI region views with selected notes */
	MidiRegionSelection midi_regions;
	/* copied notes; the selection owns the buffers */
	MidiNoteSelection midi_notes;

	sigc::signal<void> TracksChanged;
	sigc::signal<void> RegionsChanged;
	sigc::signal<void> TimeChanged;
	sigc::signal<void> PlaylistsChanged;
	sigc::signal<void> PointsChanged;
	sigc::signal<void> LinesChanged;
	sigc::signal<void> MarkersChanged;
	sigc::signal<void> MidiNotesChanged;
	sigc::signal<void> MidiRegionsChanged;

	/* internal_selection: the copied notes count too */
	bool empty (bool internal_selection = false);

	void clear ();
	/* time, lanes and objects; markers stay */
	void clear_all ();
	/* everything but time, lanes and markers */
	void clear_objects (bool with_signal = true);

	/* lanes */
	void set (TimeAxisView*);
	void set (TrackViewList const&);
	void add (TimeAxisView*);
	void add (TrackViewList const&);
	void toggle (TimeAxisView*);
	void toggle (TrackViewList const&);
	void remove (TimeAxisView*);
	void remove (TrackViewList const&);
	void clear_tracks (bool with_signal = true);
	bool selected (TimeAxisView*) const;
	TrackViewList add_grouped_tracks (TrackViewList const&) const;
	void core_selection_changed (Kiln::PropertyChange const&);

	/* regions */
	void set (RegionView*, bool also_clear_tracks = true);
	void set (std::vector<RegionView*>&);
	void set (RegionSelection const&);
	void add (RegionView*);
	void add (std::vector<RegionView*>&);
	void add (RegionSelection const&);
	void toggle (RegionView*);
	void toggle (std::vector<RegionView*>&);
	void remove (RegionView*);
	void remove_regions (TimeAxisView*);
	void clear_regions (bool with_signal = true);
	bool selected (RegionView*) const;

	/* time ranges: the id of the range made, 0 for none */
	uint32_t set (SORREL::samplepos_t start, SORREL::samplepos_t end);
	uint32_t add (SORREL::samplepos_t start, SORREL::samplepos_t end);
	uint32_t toggle (SORREL::samplepos_t start, SORREL::samplepos_t end);
	void set_preserving_all_ranges (SORREL::samplepos_t start, SORREL::samplepos_t end);
	void replace (uint32_t id, SORREL::samplepos_t start, SORREL::samplepos_t end);
	void remove (uint32_t id);
	void remove (SORREL::samplepos_t start, SORREL::samplepos_t end);
	void move_time (SORREL::samplecnt_t);
	void clear_time (bool with_signal = true);

	/* playlists, each held in use while selected */
	void set (boost::shared_ptr<SORREL::Playlist>);
	void set (PlaylistSelection const&);
	void add (boost::shared_ptr<SORREL::Playlist>);
	void add (PlaylistSelection const&);
	void toggle (boost::shared_ptr<SORREL::Playlist>);
	void remove (boost::shared_ptr<SORREL::Playlist>);
	void remove (PlaylistSelection const&);
	void clear_playlists (bool with_signal = true);

	/* control points */
	void set (ControlPoint*);
	/* the first point set, the others added */
	void set (std::vector<ControlPoint*> const&);
	void add (ControlPoint*);
	void add (std::vector<ControlPoint*> const&);
	void add (PointSelection const&);
	void toggle (ControlPoint*);
	void toggle (std::vector<ControlPoint*> const&);
	void remove (ControlPoint*);
	void clear_points (bool with_signal = true);
	bool selected (ControlPoint*) const;

	/* automation: copies of the lists cut or copied, each one lane's
	 * range (the cut buffer's); only automation lists are taken */
	void add (boost::shared_ptr<Tessera::ControlList>);
	void set (boost::shared_ptr<Tessera::ControlList>);
	void remove (boost::shared_ptr<SORREL::AutomationList>);
	void clear_lines (bool with_signal = true);
	std::list<boost::shared_ptr<SORREL::AutomationList>> lines;

	/* markers */
	void set (SorrelMarker*);
	void set (std::list<SorrelMarker*> const&);
	void add (SorrelMarker*);
	void add (std::list<SorrelMarker*> const&);
	void toggle (SorrelMarker*);
	void toggle (std::list<SorrelMarker*> const&);
	void remove (SorrelMarker*);
	void clear_markers (bool with_signal = true);
	bool selected (SorrelMarker*) const;

	/* MIDI region views, which come as their RegionView: no operation
	 * clears their notes */
	void set_midi_region (RegionView*);
	void add_midi_region (RegionView*);
	void toggle_midi_region (RegionView*);
	void remove_midi_region (RegionView*);
	void clear_midi_regions (bool with_signal = true);
	/* a MIDI region view is never selected as a region by mistake */
	void set (MidiRegionView*) = delete;
	void add (MidiRegionView*) = delete;
	void toggle (MidiRegionView*) = delete;
	void remove (MidiRegionView*) = delete;

	/* cut buffers of notes: taking one out through toggle, remove or
	 * clear_midi_notes deletes it, removing a list only forgets it */
	void add (MidiCutBuffer*);
	void add (MidiNoteSelection const&);
	void toggle (MidiCutBuffer*);
	void toggle (MidiNoteSelection const&);
	void set (MidiNoteSelection const&);
	void remove (MidiCutBuffer*);
	void remove (MidiNoteSelection const&);
	/* also clears the notes selected in every listed MIDI region view */
	void clear_midi_notes (bool with_signal = true);

	/* mixed lists of selectables, as rubber-band and select-all collect
	 * them: region views and control points */
	void set (std::list<Selectable*> const&);
	void add (std::list<Selectable*> const&);
	void toggle (std::list<Selectable*> const&);

	/* notes to select in a MIDI region's view once it exists: region id
	 * and note ids; emptied by clear () */
	std::list<std::pair<Kiln::ID, std::vector<int32_t>>> pending_midi_notes;

	/* the "Selection" node (a new node the caller adopts) */
	XMLNode& get_state () const;
	int set_state (XMLNode const&, int version);

	void dump_region_layers ();

private:
	PublicEditor const* editor;
	uint32_t next_time_id;
	bool const manage_core_selection;

	void clear_time_and_tracks ();
	void core_set (TrackViewList const&);
	template <class F>
	void core_each (TrackViewList const&, F const&);
	void restore_regions (XMLNode const&);
	void restore_midi_notes (XMLNode const&);
	void restore_marker (XMLNode const&);
	void restore_automation_view (XMLNode const&);
	void restore_control_point (XMLNode const&);
	void sort_selectables (std::list<Selectable*> const&, char const* op, std::vector<RegionView*>&,
			       std::vector<ControlPoint*>&) const;
};

bool operator== (Selection const& a, Selection const& b);
