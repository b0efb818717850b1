/* NotePlayer: one short audition of notes through a MIDI track. play sends
 * the notes' note-ons at once and their note-offs 100 ms later from a
 * timeout of the main loop, after which the player deletes itself; it
 * keeps the track alive until then. Several players may sound at once,
 * each ending its own notes.
 *
 * Made with new by whoever auditions; after play it owns itself. GUI
 * thread only. */
#pragma once

#include <list>

#include <boost/shared_ptr.hpp>
#include <sigc++/trackable.h>

#include "sorrel/midi_source.h"

namespace SORREL {
class MidiTrack;
}

class NotePlayer : public sigc::trackable
{
public:
	typedef SORREL::MidiModel::NotePtr NotePtr;

	explicit NotePlayer (boost::shared_ptr<SORREL::MidiTrack>);
	/* the note-offs once more, so that nothing is left sounding */
	~NotePlayer ();

	void add (NotePtr const&);
	void play ();
	void on ();
	void off ();
	/* the note-offs, and no notes any more */
	void clear ();

	static bool _off (NotePlayer*);

	/* a note's own note-on or note-off message: channel, number, velocity */
	static void note_on_bytes (NotePtr const&, uint8_t bytes[3]);
	static void note_off_bytes (NotePtr const&, uint8_t bytes[3]);

private:
	boost::shared_ptr<SORREL::MidiTrack> _track;
	std::list<NotePtr> _notes;
};
