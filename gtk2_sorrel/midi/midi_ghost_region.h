/* MidiGhostRegion: the ghost of a MIDI region view, one small copy per
 * note or hit, laid out by the visible note range of the region's own lane
 * over the host lane's height. Drawn in the host's underlay group when the host is a
 * MIDI lane, in its ghost group otherwise. The region view adds, removes
 * and redisplays the copies as its notes change.
 *
 * GUI thread only. */
#pragma once

#include <functional>
#include <unordered_map>

#include <stdint.h>

#include <boost/shared_ptr.hpp>
#include <sigc++/trackable.h>

#include "horolog/beats.h"
#include "tessera/note.h"

#include "lanes/ghostregion.h"

class MidiRegionView;
class MidiStreamView;
class NoteBase;

namespace SorrelCanvas {
class Container;
class Item;
} // namespace SorrelCanvas

class MidiGhostRegion : public GhostRegion
{
public:
	/* one copied note or hit, a child of the ghost's note group */
	class GhostEvent : public sigc::trackable
	{
	public:
		GhostEvent (NoteBase*, SorrelCanvas::Container* group);
		~GhostEvent ();

		NoteBase* event;
		SorrelCanvas::Item* item;
		bool is_hit;
	};

	MidiGhostRegion (MidiRegionView&, MidiStreamView& host_container, TimeAxisView& source, double x);
	MidiGhostRegion (MidiRegionView&, TimeAxisView& host, TimeAxisView& source, double x);
	~MidiGhostRegion () override;

	void set_samples_per_pixel (double) override {}
	void set_height () override;
	void set_colors () override;

	/* the source lane's MIDI container, which gives the note range */
	MidiStreamView* midi_view () const;

	void add_note (NoteBase*);
	void remove_note (NoteBase*);
	void clear_events ();
	void redisplay_model ();
	void update_contents_height ();
	void update_note (GhostEvent*);
	void update_hit (GhostEvent*);

	typedef boost::shared_ptr<Tessera::Note<Horolog::Beats>> NotePtr;
	struct NotePtrHash {
		size_t operator() (NotePtr const& p) const
		{
			return std::hash<Tessera::Note<Horolog::Beats>*> () (p.get ());
		}
	};
	typedef std::unordered_map<NotePtr, GhostEvent*, NotePtrHash> EventList;
	EventList const& events () const { return _events; }
	SorrelCanvas::Container* note_group () const { return _note_group; }
	MidiRegionView& parent_midi_view () const { return _parent_midi_view; }

private:
	void init ();
	/* the geometry of the source lane's note range over the host lane */
	struct Rows {
		double height; // of one note's row
		double item;   // of one copy
		uint8_t lowest;
	};
	Rows rows () const;
	double row_y (Rows const&, uint8_t note) const;
	void place (GhostEvent*, Rows const&);

	SorrelCanvas::Container* _note_group;
	uint32_t _outline;
	MidiRegionView& _parent_midi_view;
	EventList _events;
};
